#pragma once

#include <QMessageBox>

namespace kesto {

// A message box that opens within its screen's free area: Qt sizes one for the screen under
// the mouse, which may be another and wider one, so that at a large font its text and buttons
// ran off a smaller screen. Narrowed to the room, its lines wrap and its buttons stay in sight.
class ScreenBoundMessageBox : public QMessageBox {
    Q_OBJECT

  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void fitToScreen();
};

}  // namespace kesto
