#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "services/network.h"

class QPushButton;

namespace kesto {

class AddressText;
class AppModel;
class NameField;
class NetworkChoice;
class ResultLine;

// "Save address": names a typed address and saves it for the network chosen in the form.
// Return saves, Escape calls `done` without saving.
class SaveAddressForm : public QWidget {
    Q_OBJECT

  public:
    // `done` closes the form; it is called after a successful save and on "Cancel".
    SaveAddressForm(AppModel& model, QString address, Network network, std::function<void()> done,
                    QWidget* parent = nullptr);

    // Adds the address to a copy of the model's book, writes the copy to the book's file and
    // only then hands it to the model, then calls `done`. A refusal or a failed write shows its
    // sentence in the form, which stays open; the model and the file stay as they were.
    void save();

    NameField* nameField() const { return name_; }
    NetworkChoice* networkChoice() const { return network_; }
    AddressText* addressText() const { return addressText_; }
    ResultLine* resultLine() const { return result_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void updateSaveButton();

    AppModel& model_;
    QString address_;
    std::function<void()> done_;
    AddressText* addressText_;
    NameField* name_;
    NetworkChoice* network_;
    ResultLine* result_;
    QPushButton* cancel_;
    QPushButton* save_;
};

}  // namespace kesto
