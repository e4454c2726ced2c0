#pragma once

#include "address_book/address_book.h"
#include "components/keyed_rows.h"

class QMenu;
class QPushButton;

namespace kesto {

class AddressText;
class CopyButton;
class ElidedLabel;
class NetworkTag;

// One saved address in the address book screen: its name, network and full address, with
// buttons to copy the address, rename the entry and delete it, and the same two actions in a
// context menu.
class AddressRow : public ListRow {
    Q_OBJECT

  public:
    explicit AddressRow(const SavedAddress& entry, QWidget* parent = nullptr);

    const SavedAddress& entry() const { return entry_; }
    // The same entry as it is now: a new name is written where the row shows it and says it.
    void setEntry(const SavedAddress& entry);
    QWidget* labelBlock() const { return labelBlock_; }
    ElidedLabel* nameLabel() const { return name_; }
    AddressText* addressText() const { return address_; }
    CopyButton* copyButton() const { return copy_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* deleteButton() const { return delete_; }
    // "Rename…" and "Delete…".
    QMenu* contextMenu() const { return menu_; }

  signals:
    void renameRequested(const SavedAddress& entry);
    void deleteRequested(const SavedAddress& entry);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void showName();

    SavedAddress entry_;
    QWidget* labelBlock_;
    ElidedLabel* name_;
    NetworkTag* tag_;
    AddressText* address_;
    CopyButton* copy_;
    QPushButton* rename_;
    QPushButton* delete_;
    QMenu* menu_;
};

}  // namespace kesto
