/*
 * Keeps the whole text apart from the cut one that QLabel shows, and cuts afresh from the whole
 * whenever the text, width or font changes.
 */
#include "shell/middle_elided_label.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QResizeEvent>

namespace kesto {

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored: the hint's width, that of the whole text, doesn't push the layout wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void MiddleElidedLabel::setFullText(const QString& text) {
    fullText_ = text;
    setToolTip(text);
    elide();
    updateGeometry();
}

QSize MiddleElidedLabel::sizeHint() const {
    // Measured on the whole text: the shown one is already cut to the current width.
    return {fontMetrics().horizontalAdvance(fullText_), fontMetrics().height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The cut was measured in the old font's widths.
    if (event->type() == QEvent::FontChange) elide();
}

void MiddleElidedLabel::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy"), this,
                   [this] { QGuiApplication::clipboard()->setText(fullText_); });
    menu.exec(event->globalPos());
}

void MiddleElidedLabel::elide() {
    setText(fontMetrics().elidedText(fullText_, Qt::ElideMiddle, width()));
}

}  // namespace kesto
