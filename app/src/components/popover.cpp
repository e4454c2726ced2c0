#include "components/popover.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include "components/accessible_widget.h"
#include "components/enter_presses.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

// The popover reads as a window, not as the border its frame would make of it.
QAccessibleInterface* accessibleWindow(const QString& className, QObject* object) {
    if (className != QLatin1StringView(Popover::staticMetaObject.className())) return nullptr;
    auto* popover = qobject_cast<Popover*>(object);
    return popover == nullptr ? nullptr : new LiveAccessibleWidget(popover, QAccessible::Window);
}

// A frameless tool window, which the accessibility tree lists beside the program's main window
// (a popup it leaves out). Wayland lets no program place a window of its own, so there only a
// popup opens at the anchor.
Qt::WindowFlags popoverWindowFlags() {
    if (QGuiApplication::platformName().startsWith("wayland"_L1)) return Qt::Popup;
    return Qt::Tool | Qt::FramelessWindowHint;
}

}  // namespace

Popover::Popover(QWidget& anchor, const QString& name)
    : QFrame(&anchor, popoverWindowFlags()), anchor_(anchor) {
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleWindow), true);
    Q_UNUSED(factoryInstalled);
    setFrameShape(QFrame::StyledPanel);
    setWindowTitle(name);
    setAccessibleName(name);
    pressFocusedButtonOnEnter(*this);
}

void Popover::showAtAnchor() {
    adjustSize();
    // Wrapped lines are as tall as the width they get needs, which the size hint only guesses
    // at: at a large font the form would be squeezed and its fields cut.
    if (layout() != nullptr && layout()->hasHeightForWidth()) {
        resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
    }
    const QPoint anchorTop = anchor_.mapToGlobal(QPoint(0, 0));
    QPoint topLeft = anchorTop + QPoint(0, anchor_.height());
    // Kept on the anchor's screen, so that none of it opens out of sight: above the anchor
    // where the screen ends below it.
    if (const QScreen* screen = anchor_.screen()) {
        const QRect available = screen->availableGeometry();
        if (topLeft.y() + height() > available.bottom() + 1 &&
            anchorTop.y() - height() >= available.top()) {
            topLeft.setY(anchorTop.y() - height());
        }
        topLeft.setX(
            std::max(available.left(), std::min(topLeft.x(), available.right() + 1 - width())));
        topLeft.setY(
            std::max(available.top(), std::min(topLeft.y(), available.bottom() + 1 - height())));
    }
    move(topLeft);
    show();
    raise();
    activateWindow();
}

bool Popover::event(QEvent* event) {
    // Another window of this program or another program took the keyboard.
    if (event->type() == QEvent::WindowDeactivate && isVisible()) hide();
    return QFrame::event(event);
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::NonClientAreaMouseButtonPress) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || holds(*widget)) return false;
    hide();
    // A click on the anchor only closes: the anchor must not open the popover again.
    return widget == &anchor_ || anchor_.isAncestorOf(widget);
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        hide();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void Popover::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    qApp->installEventFilter(this);
}

void Popover::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    // Qt has already let go of the popover as its active window; the window system has not.
    const bool hadKeyboard =
        windowHandle() != nullptr && QGuiApplication::focusWindow() == windowHandle();
    QFrame::hideEvent(event);
    // The keyboard goes back to the window the popover was opened from, and there to the
    // control that had it.
    if (hadKeyboard && anchor_.window()->isVisible()) anchor_.window()->activateWindow();
    emit closed();
}

bool Popover::holds(const QWidget& widget) const {
    // Across windows: the menu of a field in the popover belongs to it too.
    for (const QWidget* inside = &widget; inside != nullptr; inside = inside->parentWidget()) {
        if (inside == this) return true;
    }
    return false;
}

}  // namespace kesto
