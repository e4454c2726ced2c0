/*
 * Narrows a message box that is wider than its screen's free area, then moves it into view.
 */
#include "components/screen_bound_message_box.h"

#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "components/screen_room.h"

namespace kesto {

void ScreenBoundMessageBox::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event);
    fitToScreen();
    // Again once the window system has framed it, which it may do only after the show.
    QTimer::singleShot(0, this, &ScreenBoundMessageBox::fitToScreen);
}

void ScreenBoundMessageBox::fitToScreen() {
    const QScreen* shown = screen();
    if (shown == nullptr || layout() == nullptr) return;
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    // The first pass may still see a frame of 0. On a free width of 1280 with side frames of 5, it
    // allows 1280 and the second pass narrows to 1270.
    const int room = shown->availableGeometry().width() - frame.left() - frame.right();
    if (width() > room) {
        for (QLabel* label : findChildren<QLabel*>()) label->setWordWrap(true);
        setFixedWidth(room);
        layout()->activate();
        // Needs the wrapping and the activated layout from above, since narrower lines make the
        // text taller.
        setFixedHeight(std::min(layout()->totalHeightForWidth(room), roomHeight(*this)));
    }
    keepOnScreen(*this);
}

}  // namespace kesto
