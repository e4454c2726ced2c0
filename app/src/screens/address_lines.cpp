/*
 * Shows a text in lines of equal length by choosing a pixel wrap width, so no break is ever put
 * into the text. lineLength finds how many characters a line can hold, wrapWidth turns that count
 * into a width for QTextEdit's fixed pixel wrapping, and rewrap applies it on construction and
 * after a resize. heightForWidth and sizeHint use the same helpers, so the layout is told a height
 * for the same breaks that are drawn.
 */
#include "screens/address_lines.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <memory>

#include "screens/palette.h"
#include "screens/palette_tint.h"
#include "screens/text_style.h"

namespace kesto {

AddressLines::AddressLines(const QString& address, QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setFont(styledFont(TextStyle::callout, Palette::mono()));
    // wrapWidth counts only the text's advances: a margin would take from that width and break
    // lines sooner.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    PaletteTint::apply(*this, QPalette::Text, Palette::secondaryInk);
    setPlainText(address);
    setAccessibleName(address);

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rewrap();
}

qsizetype AddressLines::lineLength(int width) const {
    const QString text = toPlainText();
    const qsizetype count = qMax<qsizetype>(1, text.size());
    const QFontMetricsF metrics(font());
    for (qsizetype lines = 1; lines < count; ++lines) {
        // Rounded up, so that the last line is the short one: 43 characters on 2 lines give 22 and
        // 21.
        const qsizetype length = (count + lines - 1) / lines;
        qreal widest = 0;
        for (qsizetype at = 0; at < count; at += length) {
            widest = qMax(widest, metrics.horizontalAdvance(text.mid(at, length)));
        }
        if (widest <= width) return length;
    }
    // Reached when even pairs of characters are too wide, or when there is at most one character.
    return 1;
}

// `length` must be at least 1, or the loop would not advance; lineLength never returns less.
int AddressLines::wrapWidth(qsizetype length) const {
    const QString text = toPlainText();
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (qsizetype at = 0; at < text.size(); at += length) {
        widest = qMax(widest, metrics.horizontalAdvance(text.mid(at, length)));
    }
    // One pixel more than the widest line: less than any character, so the next one wraps.
    return static_cast<int>(std::ceil(widest)) + 1;
}

int AddressLines::heightForWidth(int width) const {
    // Measured on a copy: a new text width on the shown document would wrap the view itself again.
    const std::unique_ptr<QTextDocument> laidOut(document()->clone());
    laidOut->setDefaultFont(font());
    laidOut->setTextWidth(wrapWidth(lineLength(width)));
    return static_cast<int>(std::ceil(laidOut->size().height()));
}

QSize AddressLines::sizeHint() const {
    // An empty text still needs a step of 1.
    const int oneLine = wrapWidth(qMax<qsizetype>(1, toPlainText().size()));
    return {oneLine, heightForWidth(oneLine)};
}

QSize AddressLines::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('0')) * 8, metrics.height()};
}

QStringList AddressLines::shownLines() const {
    QStringList lines;
    const QString text = toPlainText();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int line = 0; layout && line < layout->lineCount(); ++line) {
            const QTextLine shown = layout->lineAt(line);
            // textStart counts from its block, so the block's position is added to index the whole
            // text.
            lines << text.mid(block.position() + shown.textStart(), shown.textLength());
        }
    }
    return lines;
}

void AddressLines::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    rewrap();
}

void AddressLines::rewrap() {
    const int width = wrapWidth(lineLength(qMax(1, viewport()->width())));
    // Ends the cycle: updateGeometry can bring another resize, which comes back here and finds the
    // same width.
    if (lineWrapColumnOrWidth() == width) return;
    setLineWrapColumnOrWidth(width);
    updateGeometry();
}

}  // namespace kesto
