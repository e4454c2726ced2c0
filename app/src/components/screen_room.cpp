/*
 * Works out how much of a screen a window may fill and pushes a shown window back inside it. The
 * two room functions subtract the window frame from the free area, and `keepOnScreen` compares the
 * whole framed rectangle with it.
 */
#include "components/screen_room.h"

#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace kesto {
namespace {

QMargins frameOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

const QScreen* screenOf(const QWidget& window) {
    const QWidget* shownOver =
        window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
    if (window.isVisible() || shownOver == nullptr) return window.screen();
    // Not shown yet: it opens over the window it belongs to.
    return shownOver->screen();
}

}  // namespace

int roomHeight(const QWidget& window) {
    const QScreen* screen = screenOf(window);
    // Half the largest int, so that a caller can still add a margin without overflow.
    if (screen == nullptr) return std::numeric_limits<int>::max() / 2;
    const QMargins frame = frameOf(window);
    return std::max(1, screen->availableGeometry().height() - frame.top() - frame.bottom());
}

int roomWidth(const QWidget& window) {
    const QScreen* screen = screenOf(window);
    if (screen == nullptr) return std::numeric_limits<int>::max() / 2;
    const QMargins frame = frameOf(window);
    return std::max(1, screen->availableGeometry().width() - frame.left() - frame.right());
}

void keepOnScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr || !window.isVisible()) return;
    const QRect room = screen->availableGeometry();
    const QRect framed = window.frameGeometry();
    // `right()` is the last pixel inside, hence the 1. In a room from 0 to 999, a window 300 wide
    // at 900 moves to 700. One 1200 wide would get -200, and the outer `max` puts it at 0, which
    // keeps its left edge in sight.
    const int x = std::max(room.left(), std::min(framed.left(), room.right() + 1 - framed.width()));
    const int y = std::max(room.top(), std::min(framed.top(), room.bottom() + 1 - framed.height()));
    if (QPoint(x, y) != framed.topLeft()) window.move(x, y);
}

}  // namespace kesto
