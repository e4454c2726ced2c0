#include "address_book/user_text.h"

#include <QTextBoundaryFinder>

namespace kesto {

QString trimmedWhiteSpace(QStringView text) {
    // Qt's white space is exactly these: the separators of the three Unicode categories (the
    // line and paragraph separators are U+2028 and U+2029 alone) and U+0009-U+000D, U+0085.
    return text.trimmed().toString();
}

qsizetype characterCount(QStringView text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

QString leadingCharacters(QStringView text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype end = 0;
    for (qsizetype kept = 0; kept < count; ++kept) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) break;
        end = next;
    }
    return text.first(end).toString();
}

}  // namespace kesto
