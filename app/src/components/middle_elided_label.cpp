/*
 * Lets a layout squeeze the label to any width at a fixed height, and offers its whole text for
 * copying.
 */
#include "components/middle_elided_label.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

namespace kesto {

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : ElidedLabel(Qt::ElideMiddle, parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    return {0, ElidedLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy"), this,
                   [this] { QGuiApplication::clipboard()->setText(fullText()); });
    // `exec` returns only once the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

}  // namespace kesto
