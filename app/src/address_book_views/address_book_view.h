#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

#include "address_book/address_book.h"
#include "address_book_views/address_row.h"
#include "address_book_views/rename_address_sheet.h"
#include "components/keyed_rows.h"
#include "components/live_label.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kesto {

class AppModel;
class Field;
class NameField;
class NetworkChoice;
class ResultLine;

// The Address Book section: what the book is for, a form that adds an address, and the list of
// every saved address with a search, a copy button, and actions that rename and delete.
// Follows the model's book, whichever screen changed it last.
class AddressBookView : public QWidget {
    Q_OBJECT

  public:
    explicit AddressBookView(AppModel& model, QWidget* parent = nullptr);

    // "Save address": adds the typed address to a copy of the model's book, writes the copy to
    // the book's file, then hands it to the model, and clears the name and the address. A
    // refusal or a failed write shows its sentence and keeps what was typed.
    void addAddress();
    // Deletes `entry` through the model, once the user has confirmed it.
    void deleteEntry(const SavedAddress& entry);

    NameField* nameField() const { return name_; }
    Field* addressField() const { return address_; }
    QLabel* problemCaption() const { return problem_; }
    NetworkChoice* networkChoice() const { return network_; }
    QPushButton* saveButton() const { return save_; }
    ResultLine* addResultLine() const { return addResult_; }
    QLabel* counter() const { return counter_; }
    QLineEdit* searchField() const { return search_; }
    ResultLine* listResultLine() const { return listResult_; }
    QLabel* emptyLine() const { return empty_; }
    // The rows the search keeps, in order; in a scrolling area a row is made as it comes near
    // the view.
    std::vector<AddressRow*> rows() const { return column_->shownRows(); }
    // Every row, those the search hides included: a list to a screen reader.
    const KeyedRows<AddressRow>& column() const { return *column_; }
    // The open rename sheet and delete confirmation, none while closed.
    RenameAddressSheet* renameSheet() const { return renaming_; }
    QMessageBox* deleteConfirmation() const { return deleting_; }

  private:
    void updateForm();
    void updateList();
    // Shows the rows the search keeps; makes none.
    void filterList();
    void startRenaming(const SavedAddress& entry);
    void confirmDeleting(const SavedAddress& entry);

    AppModel& model_;
    NameField* name_;
    Field* address_;
    QLabel* problem_;
    NetworkChoice* network_;
    QPushButton* save_;
    ResultLine* addResult_;
    QLabel* counter_;
    QLineEdit* search_;
    ResultLine* listResult_;
    LiveLabel* empty_;
    QLabel* listTitle_;
    KeyedRows<AddressRow>* column_;
    QPointer<RenameAddressSheet> renaming_;
    QPointer<QMessageBox> deleting_;
    // The entry the add form's result line names, while it shows one.
    QUuid savedId_;
};

}  // namespace kesto
