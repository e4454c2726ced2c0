/*
 * Shows an address as read-only, selectable text that wraps to the width it gets and has no scroll
 * bars. The layout learns the needed height from heightForWidth, and resizeEvent makes it ask
 * again after a change of size.
 */
#include "address_book/address_text.h"

#include <QFontMetrics>
#include <QTextDocument>

#include <cmath>
#include <memory>

#include "screens/palette.h"
#include "screens/palette_tint.h"
#include "screens/text_style.h"

namespace kesto {

AddressText::AddressText(const QString& address, QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An address has no spaces to break at, so a line may end after any character.
    setWordWrapMode(QTextOption::WrapAnywhere);
    setFont(styledFont(TextStyle::callout, Palette::mono()));
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    PaletteTint::apply(*this, QPalette::Text, Palette::secondaryInk);
    setPlainText(address);
    setAccessibleName(address);

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int AddressText::heightForWidth(int width) const {
    // Laid out on a copy, because a new text width would change the document on screen.
    const std::unique_ptr<QTextDocument> laidOut(document()->clone());
    // With a width of 200 and side margins of 2 the text gets 196; the lower bound of 1 keeps a
    // narrow widget from passing a negative width, which would turn wrapping off.
    laidOut->setTextWidth(qMax(1, width - contentsMargins().left() - contentsMargins().right()));
    return static_cast<int>(std::ceil(laidOut->size().height())) + contentsMargins().top() +
           contentsMargins().bottom();
}

QSize AddressText::sizeHint() const {
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(toPlainText()) + contentsMargins().left() +
                      contentsMargins().right() + 1;
    return {width, heightForWidth(width)};
}

QSize AddressText::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('0')) * 8, metrics.height()};
}

void AddressText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    updateGeometry();
}

}  // namespace kesto
