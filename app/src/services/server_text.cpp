#include "services/server_text.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace kesto {
namespace {

bool breaksLine(char32_t c) {
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 ||
           c == 0x2028 || c == 0x2029;
}

// Format characters that are drawn: the signs written before a number in Arabic and Syriac
// (U+0600–U+0605, U+06DD, U+070F, U+0890, U+0891, U+08E2) and in Kaithi (U+110BD, U+110CD).
bool drawnFormat(char32_t c) {
    return (c >= 0x0600 && c <= 0x0605) || c == 0x06DD || c == 0x070F || c == 0x0890 ||
           c == 0x0891 || c == 0x08E2 || c == 0x110BD || c == 0x110CD;
}

bool droppedCharacter(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Surrogate:
            return true;
        case QChar::Other_Format:
            // The bidirectional controls are all of this category.
            return !drawnFormat(c);
        default:
            return false;
    }
}

}  // namespace

QString serverText(QStringView text) {
    QString kept;
    qsizetype characters = 0;
    bool cut = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        char32_t c = text[at].unicode();
        // A lone surrogate is its own code point, of a category dropped below.
        if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[at], text[at + 1]);
            ++at;
        }
        if (breaksLine(c)) c = u' ';
        if (droppedCharacter(c)) continue;
        if (c == u' ' && (characters == 0 || characters == serverTextLimit)) continue;
        if (characters == serverTextLimit) {
            cut = true;
            break;
        }
        ++characters;
        kept += QStringView(QChar::fromUcs4(c));
    }
    if (!cut) return kept.trimmed();

    // The last character makes way for the ellipsis; a character the eye sees as one (a letter
    // and its marks) is not split, unless it is all there is.
    qsizetype end = kept.size() - (kept.back().isLowSurrogate() ? 2 : 1);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, kept);
    graphemes.setPosition(end);
    if (!graphemes.isAtBoundary()) {
        const qsizetype before = graphemes.toPreviousBoundary();
        if (before > 0) end = before;
    }
    kept.truncate(end);
    return kept.trimmed() + QStringLiteral("\u2026");
}

}  // namespace kesto
