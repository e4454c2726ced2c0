#include "address_book/popover.h"

#include <QScreen>

namespace kesto {

Popover::Popover(QWidget& anchor) : QFrame(&anchor, Qt::Popup), anchor_(anchor) {
    setFrameShape(QFrame::StyledPanel);
}

void Popover::showBelowAnchor() {
    adjustSize();
    QPoint topLeft = anchor_.mapToGlobal(QPoint(0, anchor_.height()));
    // Kept on the anchor's screen, so that none of it opens out of sight.
    if (const QScreen* screen = anchor_.screen()) {
        const QRect available = screen->availableGeometry();
        topLeft.setX(qBound(available.left(), topLeft.x(), available.right() - width()));
        topLeft.setY(qBound(available.top(), topLeft.y(), available.bottom() - height()));
    }
    move(topLeft);
    show();
}

void Popover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit closed();
}

}  // namespace kesto
