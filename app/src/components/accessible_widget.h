#pragma once

#include <QAccessibleWidget>

namespace kesto {

// A widget to a screen reader as Qt's own interface shows it, which answers nothing once the
// widget is being deleted: a reader may still ask about an element while the widget behind it
// goes away, and Qt's interface would read the freed widget. The components' own interfaces
// derive from it and check `isValid()` in what they add.
class LiveAccessibleWidget : public QAccessibleWidget {
  public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessibleInterface* parent() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QRect rect() const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

  protected:
    // What an element whose widget is gone reports: invalid, and out of view.
    static QAccessible::State goneState();
};

// Sets `widget`'s accessible name or description only when `text` differs from it: each setting
// tells a screen reader of a change, and a reader may say the focused element again.
void setAccessibleNameKept(QWidget& widget, const QString& text);
void setAccessibleDescriptionKept(QWidget& widget, const QString& text);

}  // namespace kesto
