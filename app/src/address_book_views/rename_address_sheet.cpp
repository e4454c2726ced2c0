/*
 * Edits one entry's name in a modal dialog and commits it in a fixed order: change a copy of the
 * book, save it, then give it to the model. A UserError at either of the first two steps leaves
 * the model untouched and the dialog open for another try. The Rename button follows the typed
 * name through nameChanged.
 */
#include "address_book_views/rename_address_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "address_book_views/name_field.h"
#include "components/address_text.h"
#include "components/network_tag.h"
#include "components/prominent_button.h"
#include "components/result_line.h"
#include "components/sheet_layout.h"
#include "components/trimming.h"
#include "components/view_style.h"
#include "model/app_model.h"

namespace kesto {

RenameAddressSheet::RenameAddressSheet(AppModel& model, const SavedAddress& entry, QWidget* parent)
    : QDialog(parent),
      model_(model),
      entry_(entry),
      name_(new NameField(entry.name, this)),
      result_(new ResultLine(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      rename_(new ProminentButton(QStringLiteral("Rename"), this)) {
    setWindowTitle(QStringLiteral("Rename address"));
    setWindowModality(Qt::WindowModal);

    auto* title = new QLabel(QStringLiteral("Rename address"), this);
    title->setFont(blockTitleFont(font()));
    auto* addressLine = new QHBoxLayout;
    addressLine->setSpacing(6);
    addressLine->addWidget(new AddressText(entry.address, this), 1);
    addressLine->addWidget(new NetworkTag(entry.network, this), 0, Qt::AlignTop);

    // Return presses "Rename" wherever the focus is; Escape rejects the dialog.
    cancel_->setAutoDefault(false);
    rename_->setAutoDefault(false);
    rename_->setDefault(true);
    // Everything but the buttons scrolls where the screen is too low for it.
    auto* sheetLayout = new SheetLayout(*this, 460, 24, 12);
    QHBoxLayout* buttons = sheetLayout->buttons();
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(rename_);
    QVBoxLayout* layout = sheetLayout->body();
    layout->addWidget(title);
    layout->addLayout(addressLine);
    layout->addWidget(name_);
    layout->addWidget(result_);

    connect(name_, &NameField::nameChanged, this, &RenameAddressSheet::updateRenameButton);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(rename_, &QPushButton::clicked, this, &RenameAddressSheet::rename);
    // The initial name was set before this connection, so the button's first state has to be
    // worked out here.
    updateRenameButton();
    name_->setFocus();
}

void RenameAddressSheet::rename() {
    // The book is read when the button is pressed, not when the sheet opens, so changes made
    // elsewhere in the meantime are kept.
    AddressBook book = model_.addressBook();
    try {
        // The entry is looked up by id, so the name held in entry_ may be out of date without harm
        // to the rename.
        book.rename(entry_.id, name_->name());
        book.save(AddressBook::fileURL());
    } catch (const UserError& error) {
        result_->setResult(ActionResult{false, error.message()});
        return;
    }
    // Reached only after the save succeeded, so the model doesn't hold a name that failed to reach
    // the file.
    model_.setAddressBook(std::move(book));
    accept();
}

void RenameAddressSheet::updateRenameButton() {
    // A name of spaces and tabs alone counts as empty. Disabling the default button also stops
    // Return from renaming.
    rename_->setEnabled(!trimmedOfSpacesAndTabs(name_->name()).isEmpty());
}

}  // namespace kesto
