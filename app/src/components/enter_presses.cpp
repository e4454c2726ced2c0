/*
 * One event filter on the application turns a plain Enter into a click, in windows that carry a
 * marker property.
 */
#include "components/enter_presses.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QWidget>

namespace kesto {
namespace {

constexpr char optedIn[] = "kestoEnterPresses";

// Sees a key before the button it is sent to, in the windows that asked for it.
class EnterPresses : public QObject {
  public:
    using QObject::QObject;

    // Returning false lets the key go on to the widget as usual; each test that fails ends that
    // way.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Keypad Enter carries the keypad modifier, so that one is masked out; with Shift, Ctrl or
        // Alt held the key is left alone.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr || qobject_cast<QCheckBox*>(button) != nullptr ||
            qobject_cast<QRadioButton*>(button) != nullptr || !button->isEnabled() ||
            !button->isVisible() || !button->window()->property(optedIn).toBool()) {
            return false;
        }
        button->click();
        // The key is used up here, so the button doesn't handle it a second time.
        return true;
    }
};

}  // namespace

void pressFocusedButtonOnEnter(QWidget& window) {
    // The static makes the first call install the filter, which the application owns; later calls
    // just mark their window.
    static EnterPresses* const presses = [] {
        auto* filter = new EnterPresses(qApp);
        qApp->installEventFilter(filter);
        return filter;
    }();
    Q_UNUSED(presses);
    window.setProperty(optedIn, true);
}

}  // namespace kesto
