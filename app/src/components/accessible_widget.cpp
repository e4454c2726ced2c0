/*
 * Puts a check for a living widget in front of Qt's accessible interface. Each override passes the
 * call on while `isValid()` holds and otherwise gives an empty answer without touching the widget.
 * Two helpers set a widget's accessible name and description without announcing a text that is
 * already there.
 */
#include "components/accessible_widget.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace kesto {

QAccessibleInterface* LiveAccessibleWidget::parent() const {
    return isValid() ? QAccessibleWidget::parent() : nullptr;
}

int LiveAccessibleWidget::childCount() const {
    return isValid() ? QAccessibleWidget::childCount() : 0;
}

QAccessibleInterface* LiveAccessibleWidget::child(int index) const {
    return isValid() ? QAccessibleWidget::child(index) : nullptr;
}

int LiveAccessibleWidget::indexOfChild(const QAccessibleInterface* child) const {
    // An index of 0 would mean the first child, so "not found" has to be -1.
    return isValid() ? QAccessibleWidget::indexOfChild(child) : -1;
}

QAccessibleInterface* LiveAccessibleWidget::focusChild() const {
    return isValid() ? QAccessibleWidget::focusChild() : nullptr;
}

QRect LiveAccessibleWidget::rect() const {
    return isValid() ? QAccessibleWidget::rect() : QRect();
}

QString LiveAccessibleWidget::text(QAccessible::Text kind) const {
    return isValid() ? QAccessibleWidget::text(kind) : QString();
}

QAccessible::State LiveAccessibleWidget::state() const {
    return isValid() ? QAccessibleWidget::state() : goneState();
}

QStringList LiveAccessibleWidget::actionNames() const {
    return isValid() ? QAccessibleWidget::actionNames() : QStringList();
}

void LiveAccessibleWidget::doAction(const QString& action) {
    // An action that arrives after the widget is gone is dropped silently.
    if (isValid()) QAccessibleWidget::doAction(action);
}

// Needs no widget, since it starts from a fresh state; derived interfaces return it from their own
// `state()` as well.
QAccessible::State LiveAccessibleWidget::goneState() {
    QAccessible::State gone;
    gone.invalid = true;
    gone.invisible = true;
    return gone;
}

void setAccessibleNameKept(QWidget& widget, const QString& text) {
    if (widget.accessibleName() != text) widget.setAccessibleName(text);
}

void setAccessibleDescriptionKept(QWidget& widget, const QString& text) {
    if (widget.accessibleDescription() != text) widget.setAccessibleDescription(text);
}

}  // namespace kesto
