#include "components/address_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"

namespace kesto {

AddressText::AddressText(const QString& address, TextStyle style, QWidget* parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setFont(styledFont(style, Palette::mono()));
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    PaletteTint::apply(*this, QPalette::Text, Palette::secondaryInk);
    setAccessibleDescription(QStringLiteral("Address"));
    setAddress(address);

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AddressText::setAddress(const QString& address) {
    // The same address keeps what the user has selected of it.
    if (address == toPlainText()) return;
    // The lines first: broken after, the new address would be laid out twice.
    breakLinesFor(address);
    setPlainText(address);
    setAccessibleName(address);
    updateGeometry();
}

int AddressText::lineWidthWithin(const QString& address, int width) const {
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    // Some glyphs ("w", "k") are drawn past their advance, and the line breaker wants room for
    // that after a line's last character: without it such an address breaks a character early.
    qreal overhang = 0;
    for (const QChar character : address) {
        widest = std::max(widest, metrics.horizontalAdvance(character));
        overhang = std::max(overhang, -metrics.rightBearing(character));
    }
    if (address.isEmpty() || widest <= 0) return 1;
    const qsizetype fitting =
        std::max<qsizetype>(1, static_cast<qsizetype>((width - overhang) / widest));
    const qsizetype lines = (address.size() + fitting - 1) / fitting;
    const qsizetype perLine = (address.size() + lines - 1) / lines;
    // Every line of `perLine` characters fits, whatever its characters; with the widest one
    // as the measure, a monospaced address breaks after exactly `perLine`.
    return static_cast<int>(std::ceil(static_cast<qreal>(perLine) * widest + overhang));
}

int AddressText::heightForWidth(int width) const {
    return heights_.at({toPlainText(), font(), contentsMargins()}, width,
                       [this](int at) { return measureHeightForWidth(at); });
}

int AddressText::measureHeightForWidth(int width) const {
    const int inner = std::max(1, width - contentsMargins().left() - contentsMargins().right());
    const std::unique_ptr<QTextDocument> laidOut(document()->clone());
    laidOut->setDefaultFont(font());
    laidOut->setTextWidth(lineWidthWithin(toPlainText(), inner));
    return static_cast<int>(std::ceil(laidOut->size().height())) + contentsMargins().top() +
           contentsMargins().bottom();
}

QSize AddressText::sizeHint() const {
    // The room for all of it on one line.
    const int width = lineWidthWithin(toPlainText(), std::numeric_limits<int>::max()) +
                      contentsMargins().left() + contentsMargins().right();
    return {width, heightForWidth(width)};
}

QStringList AddressText::shownLines() const {
    QStringList lines;
    const QString text = toPlainText();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int line = 0; layout && line < layout->lineCount(); ++line) {
            const QTextLine shown = layout->lineAt(line);
            lines << text.mid(block.position() + shown.textStart(), shown.textLength());
        }
    }
    return lines;
}

QSize AddressText::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('0')) * 8, metrics.height()};
}

bool AddressText::event(QEvent* event) {
    if (KeptHeights<Measure>::changesMeasures(*event)) heights_.forget();
    return QTextEdit::event(event);
}

void AddressText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    breakLinesFor(toPlainText());
    updateGeometry();
}

void AddressText::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        breakLinesFor(toPlainText());
        updateGeometry();
    }
}

void AddressText::breakLinesFor(const QString& address) {
    const int width = lineWidthWithin(address, viewport()->width());
    if (lineWrapColumnOrWidth() != width) setLineWrapColumnOrWidth(width);
}

}  // namespace kesto
