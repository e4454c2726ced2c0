#pragma once

#include <QFrame>

class QKeyEvent;

namespace kesto {

// A small window that opens below the widget it belongs to and closes when the user clicks
// elsewhere, presses Escape or turns to another window. Unlike a menu-like popup it is a window
// of its own in the accessibility tree, so that a screen reader finds what it holds.
class Popover : public QFrame {
    Q_OBJECT

  public:
    // `anchor` is the widget it opens below; it also owns the popover. `name` is what a screen
    // reader calls the window.
    Popover(QWidget& anchor, const QString& name);

    // Shows the popover with its top edge on the anchor's bottom edge, its left edges aligned,
    // or with its bottom edge on the anchor's top edge where the screen has no room below the
    // anchor, and makes it the active window. None of it opens off the screen.
    void showAtAnchor();

  signals:
    // Whenever it goes away, however it was closed.
    void closed();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    bool holds(const QWidget& widget) const;

    QWidget& anchor_;
};

}  // namespace kesto
