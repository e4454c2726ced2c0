/*
 * Keeps the whole text apart from the text the label shows, and cuts the shown one anew when the
 * text, the width or the font changes. Size hints are worked out from the whole text, so a label
 * that has been cut still asks for full room and grows back when it gets it.
 */
#include "components/elided_label.h"

#include <QEvent>
#include <QFontMetricsF>

#include <cmath>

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

int ElidedLabel::fullTextWidth() const {
    // Whole pixels rounded up: a width rounded down would cut the last letter of a text that
    // has just the room it needs.
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(fullText_)));
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fullTextWidth() + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for three ellipses: a layout may squeeze the label far below its text.
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * 3, sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new font changes both the room wanted and where the cut falls.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide() {
    // Uses the same rounded-up width as sizeHint, so a label given its hint shows the text uncut.
    const int room = contentsRect().width();
    setText(room >= fullTextWidth() ? fullText_ : fontMetrics().elidedText(fullText_, mode_, room));
}

}  // namespace kesto
