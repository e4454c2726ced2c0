/*
 * Turns an arrow press on one option into focus and a click on the next usable one. One event
 * filter serves the whole group; as a child of the first option, it ends with that option. The
 * others are held by guarded pointers, so one destroyed earlier is passed over.
 */
#include "components/arrow_choice.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>

namespace kesto {
namespace {

// Held by the first option, watching them all.
class ArrowChoice : public QObject {
  public:
    ArrowChoice(const QList<QAbstractButton*>& options, QObject* parent) : QObject(parent) {
        for (QAbstractButton* option : options) {
            options_.append(option);
            option->installEventFilter(this);
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* press = static_cast<QKeyEvent*>(event);
        // Arrow keys can carry the keypad modifier; with any other modifier the press goes on to
        // the button.
        if (press->modifiers() & ~Qt::KeypadModifier) return false;
        int step = 0;
        switch (press->key()) {
            case Qt::Key_Left:
            case Qt::Key_Up:
                step = -1;
                break;
            case Qt::Key_Right:
            case Qt::Key_Down:
                step = 1;
                break;
            default:
                return false;
        }
        const auto at = std::find_if(options_.begin(), options_.end(),
                                     [watched](const auto& option) { return option == watched; });
        if (at == options_.end()) return false;
        const qsizetype count = options_.size();
        const qsizetype from = at - options_.begin();
        // Adding `count` keeps the index from going negative: Left from 0 among 3 gives (0 - 1 +
        // 3) % 3 = 2. Stopping short of `count` keeps the search from coming back to the start.
        for (qsizetype moved = 1; moved < count; ++moved) {
            const QPointer<QAbstractButton>& next = options_[(from + step * moved + count) % count];
            if (next && next->isEnabled() && next->isVisibleTo(next->window())) {
                next->setFocus(Qt::OtherFocusReason);
                next->click();
                break;
            }
        }
        // Taken even when no other option could be reached, so the button doesn't handle the arrow
        // itself.
        return true;
    }

  private:
    QList<QPointer<QAbstractButton>> options_;
};

}  // namespace

void chooseWithArrows(const QList<QAbstractButton*>& options) {
    if (options.isEmpty()) return;
    new ArrowChoice(options, options.first());
}

}  // namespace kesto
