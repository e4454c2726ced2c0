#pragma once

#include <QFrame>

namespace kesto {

// A small window that opens below the widget it belongs to and closes when the user clicks
// elsewhere or presses Escape.
class Popover : public QFrame {
    Q_OBJECT

  public:
    // `anchor` is the widget it opens below; it also owns the popover.
    explicit Popover(QWidget& anchor);

    // Shows the popover with its top edge on the anchor's bottom edge, its left edges aligned.
    void showBelowAnchor();

  signals:
    // Whenever it goes away, however it was closed.
    void closed();

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget& anchor_;
};

}  // namespace kesto
