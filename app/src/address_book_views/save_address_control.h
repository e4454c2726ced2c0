#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "address_book_views/save_address_form.h"
#include "services/network.h"

class QLabel;
class QPushButton;

namespace kesto {

class AppModel;
class Popover;
class SymbolImage;

// Beside an address field: "Saved as “name”" when the book holds the typed address for
// `network`, else "Save address…" for a valid address, which opens the save form in a popover;
// nothing for an empty or invalid address. Follows the model's book and every keystroke.
class SaveAddressControl : public QWidget {
    Q_OBJECT

  public:
    SaveAddressControl(AppModel& model, QString address, Network network,
                       QWidget* parent = nullptr);
    ~SaveAddressControl() override;

    const QString& address() const { return address_; }
    void setAddress(const QString& address);
    Network network() const { return network_; }
    void setNetwork(Network network);

    bool showing() const;

    // The saved-as line, the button and the open form (none while closed).
    QWidget* savedLabel() const { return saved_; }
    QLabel* savedText() const { return savedText_; }
    QPushButton* saveButton() const { return button_; }
    SaveAddressForm* form() const { return form_; }
    Popover* popover() const { return popover_; }

  private:
    void refresh();
    void open();
    void close();

    AppModel& model_;
    QString address_;
    Network network_;
    QWidget* saved_;
    SymbolImage* savedSymbol_;
    QLabel* savedText_;
    QPushButton* button_;
    Popover* popover_;
    QPointer<SaveAddressForm> form_;
};

}  // namespace kesto
