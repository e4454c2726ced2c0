#pragma once

#include <QDialog>

#include "address_book/address_book.h"

class QPushButton;

namespace kesto {

class AppModel;
class NameField;
class ResultLine;

// "Rename address": a new name for one saved address. Return renames, Escape cancels.
class RenameAddressSheet : public QDialog {
    Q_OBJECT

  public:
    RenameAddressSheet(AppModel& model, const SavedAddress& entry, QWidget* parent = nullptr);

    // Renames the entry in a copy of the model's book, writes the copy to the book's file, hands
    // it to the model and closes the sheet. A refusal or a failed write shows its sentence and
    // keeps the sheet open; the model and the file stay as they were.
    void rename();

    const SavedAddress& entry() const { return entry_; }
    NameField* nameField() const { return name_; }
    ResultLine* resultLine() const { return result_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    void updateRenameButton();

    AppModel& model_;
    SavedAddress entry_;
    NameField* name_;
    ResultLine* result_;
    QPushButton* cancel_;
    QPushButton* rename_;
};

}  // namespace kesto
