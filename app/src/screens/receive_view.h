#pragma once

#include <QWidget>

namespace kesto {

class AddressText;
class AppModel;
class CopyButton;
class QRCodeCard;

// The Receive section: the wallet's one address, which takes LTC on both networks, as text, as
// a QR code and with a copy button. Without an address every part shows the empty text.
class ReceiveView : public QWidget {
    Q_OBJECT

  public:
    explicit ReceiveView(AppModel& model, QWidget* parent = nullptr);

    QRCodeCard* codeCard() const { return card_; }
    AddressText* addressText() const { return address_; }
    CopyButton* copyButton() const { return copy_; }

  private:
    void redraw();

    AppModel& model_;
    QRCodeCard* card_;
    AddressText* address_;
    CopyButton* copy_;
};

}  // namespace kesto
