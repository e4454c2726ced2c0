/*
 * Shows one line of text, cut to the label's width, while the full text stays in fullText_ for the
 * tool tip and the accessible name. setText gets only the cut version, so the whole can be cut
 * afresh when the width or font changes.
 */
#include "address_book/elided_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace kesto {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString& text) {
    fullText_ = text;
    setAccessibleName(text);
    setToolTip(text);
    updateGeometry();
    elide();
}

// Measured from the full text: a size taken from the cut one would keep the label from growing
// back.
QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(fullText_) + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("\u2026")) * 3, sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) elide();
}

void ElidedLabel::elide() {
    setText(QFontMetrics(font()).elidedText(fullText_, mode_, contentsRect().width()));
}

}  // namespace kesto
