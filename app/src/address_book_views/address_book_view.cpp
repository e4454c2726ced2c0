/*
 * Builds the address-book screen: a form that adds an address above a searchable list of saved
 * ones. Changes to the book reach the widgets through the model's addressBookChanged signal, which
 * refreshes the form and the list. updateList makes the rows match the book, and filterList then
 * hides those the search doesn't match, so typing in the search doesn't rebuild the rows. Renaming
 * and deleting open a window without blocking; renaming_ and deleting_ hold it while it is open
 * and keep a second one of its kind from opening.
 */
#include "address_book_views/address_book_view.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "address_book_views/address_row.h"
#include "address_book_views/address_search.h"
#include "address_book_views/name_field.h"
#include "address_book_views/rename_address_sheet.h"
#include "components/field.h"
#include "components/live_label.h"
#include "components/network_choice.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/prominent_button.h"
#include "components/result_line.h"
#include "components/screen_bound_message_box.h"
#include "components/text_style.h"
#include "components/trimming.h"
#include "components/view_style.h"
#include "components/word_wrap_label.h"
#include "components/wrapped_label.h"
#include "model/app_model.h"
#include "services/core_client/wallet_core.h"

namespace kesto {
namespace {

constexpr int narrowWidth = 360;
// The screen lists the book without regard to network, so entriesMatching filters here by text
// alone.
const std::set<Network> everyNetwork(allNetworks.begin(), allNetworks.end());

// A row shows one address of one network: only its name changes in place.
QString rowKey(const SavedAddress& entry) {
    // The name stays out of the key, so a renamed entry keeps its row and updateList passes the
    // new name to setEntry.
    return entry.id.toString() + u' ' + entry.address + u' ' + rawText(entry.network);
}

QLabel* titleLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The font is derived from the parent's, so `parent` must not be null.
    label->setFont(blockTitleFont(parent->font()));
    return label;
}

}  // namespace

AddressBookView::AddressBookView(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      name_(new NameField(QString(), this)),
      address_(new Field(QStringLiteral("Address"), true, QStringLiteral("ltc1\u2026"), this)),
      problem_(new WrappedLabel(this)),
      network_(new NetworkChoice(Network::litecoin, this)),
      save_(new ProminentButton(QStringLiteral("Save address"), this)),
      addResult_(new ResultLine(this)),
      counter_(new QLabel(this)),
      search_(new QLineEdit(this)),
      listResult_(new ResultLine(this)),
      empty_(new LiveLabel(this)),
      listTitle_(titleLabel(QStringLiteral("Saved addresses"), this)),
      column_(new KeyedRows<AddressRow>(3, RowColumn::Dividers::drawn, RowColumn::Making::inReach,
                                        this)) {
    auto* explanation = new WordWrapLabel(
        QStringLiteral("Addresses you pay often, saved under a name on this computer. Pick them "
                       "from Send and Withdraw; the review before signing shows the name next to "
                       "the full address."),
        this);

    name_->setMaximumWidth(designWidth(narrowWidth, font()));
    problem_->setFont(styledFont(TextStyle::caption, font()));
    PaletteTint::apply(*problem_, QPalette::WindowText, Palette::danger);
    // In a dialog, Return pressed in a field would otherwise set off this button.
    save_->setAutoDefault(false);

    auto* addForm = new QVBoxLayout;
    addForm->setSpacing(12);
    addForm->addWidget(titleLabel(QStringLiteral("Add an address"), this));
    addForm->addWidget(name_);
    addForm->addWidget(address_);
    addForm->addWidget(problem_);
    addForm->addWidget(network_);
    addForm->addWidget(save_, 0, Qt::AlignLeft);
    addForm->addWidget(addResult_);

    counter_->setTextFormat(Qt::PlainText);
    counter_->setFont(styledFont(TextStyle::caption, font()));
    PaletteTint::apply(*counter_, QPalette::WindowText, Palette::secondaryInk);
    auto* header = new QHBoxLayout;
    header->addWidget(listTitle_);
    header->addStretch(1);
    header->addWidget(counter_);

    setUpAddressSearch(*search_);
    search_->setMaximumWidth(designWidth(narrowWidth, font()));
    PaletteTint::apply(*empty_, QPalette::WindowText, Palette::secondaryInk);
    // The focus of the last row to go, or to be hidden by the search, goes to the search, or
    // to the title once the book is empty.
    column_->setFocusFallbacks({search_, listTitle_});

    auto* list = new QVBoxLayout;
    list->setSpacing(8);
    list->addLayout(header);
    list->addWidget(search_);
    list->addWidget(listResult_);
    list->addWidget(empty_);
    list->addWidget(column_);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(24);
    layout->addWidget(explanation);
    layout->addLayout(addForm);
    layout->addLayout(list);
    layout->addStretch(1);

    connect(name_, &NameField::nameChanged, this, &AddressBookView::updateForm);
    connect(address_, &Field::textChanged, this, &AddressBookView::updateForm);
    connect(save_, &QPushButton::clicked, this, &AddressBookView::addAddress);
    connect(search_, &QLineEdit::textChanged, this, &AddressBookView::filterList);
    connect(&model_, &AppModel::addressBookChanged, this, [this] {
        // 'Saved "…".' goes with the entry it names, wherever that was deleted.
        const std::vector<SavedAddress>& entries = model_.addressBook().entries;
        // A null savedId_ means that no success message is showing, so a refusal shown in
        // addResult_ isn't cleared here.
        if (!savedId_.isNull() &&
            std::none_of(entries.begin(), entries.end(),
                         [this](const SavedAddress& kept) { return kept.id == savedId_; })) {
            savedId_ = QUuid();
            addResult_->setResult(std::nullopt);
        }
        updateForm();
        updateList();
    });
    // The signals report later changes only; the first state has to be set by hand.
    updateForm();
    updateList();
}

void AddressBookView::addAddress() {
    // Works on a copy: when add or save throws, the model still holds the old book and the form
    // keeps what was typed.
    AddressBook book = model_.addressBook();
    SavedAddress entry;
    try {
        entry = book.add(name_->name(), address_->text(), network_->network(),
                         QDateTime::currentDateTimeUtc(), WalletCore::decodeAddress);
        // The file comes before the model, so the screen doesn't show an entry that couldn't be
        // written to disk.
        book.save(AddressBook::fileURL());
    } catch (const UserError& error) {
        savedId_ = QUuid();
        addResult_->setResult(ActionResult{false, error.message()});
        return;
    }
    // Set before the model gets the new book, because the addressBookChanged handler looks this id
    // up in it.
    savedId_ = entry.id;
    // The emptied form turns "Save address" off; the focus that was on it starts the next entry
    // instead of moving on down the screen.
    const bool focusOnSave = save_->hasFocus();
    model_.setAddressBook(std::move(book));
    // `entry` is a copy of its own, so its name is still there after `book` was moved away.
    addResult_->setResult(ActionResult{
        true, QStringLiteral("Saved \u201c") + entry.name + QStringLiteral("\u201d.")});
    if (focusOnSave) name_->setFocus();
    name_->setName(QString());
    address_->setText(QString());
}

void AddressBookView::deleteEntry(const SavedAddress& entry) {
    try {
        // The row isn't removed here but by updateList, when the model signals its changed book.
        model_.deleteSavedAddress(entry.id);
    } catch (const UserError& error) {
        listResult_->setResult(ActionResult{false, error.message()});
        return;
    }
    // The row went with its button; the keyboard went on to the row that took its place, the
    // one above when it was the last, or to the search or the title once the list is empty.
    listResult_->setResult(std::nullopt);
}

void AddressBookView::updateForm() {
    const QString address = address_->text();
    // A blank field isn't reported as a problem, but it still turns the button off, since
    // isValidAddress refuses it.
    const std::optional<QString> problem =
        trimmedOfSpacesAndTabs(address).isEmpty() ? std::nullopt : addressProblem(address);
    problem_->setVisible(problem.has_value());
    if (problem) {
        problem_->setText(QStringLiteral("That isn't a Litecoin address this wallet can pay: ") +
                          *problem);
    }
    // With 199 entries the button can be on, with 200 it is off. A duplicate address or too long a
    // name isn't checked here; add refuses it when the button is pressed.
    save_->setEnabled(!trimmedOfSpacesAndTabs(name_->name()).isEmpty() && isValidAddress(address) &&
                      std::ssize(model_.addressBook().entries) < AddressBook::maxEntries);
}

void AddressBookView::updateList() {
    const AddressBook& book = model_.addressBook();
    counter_->setText(
        QStringLiteral("%1 of %2").arg(book.entries.size()).arg(AddressBook::maxEntries));
    search_->setVisible(!book.entries.empty());

    // Takes the entries of the whole book in name order: the first function makes a row for an
    // entry, the second gives an existing row its current entry. The signals are connected in the
    // first, once per row.
    column_->show(
        book.entriesMatching(QString(), everyNetwork), rowKey,
        [this](const SavedAddress& entry) {
            auto* row = new AddressRow(entry, column_);
            connect(row, &AddressRow::renameRequested, this, &AddressBookView::startRenaming);
            connect(row, &AddressRow::deleteRequested, this, &AddressBookView::confirmDeleting);
            return row;
        },
        [](AddressRow& row, const SavedAddress& entry) { row.setEntry(entry); });
    // The rows may have changed, so the search text is applied to them again.
    filterList();
}

void AddressBookView::filterList() {
    const AddressBook& book = model_.addressBook();
    const QString query = search_->text();
    QSet<QString> kept;
    for (const SavedAddress& entry : book.entriesMatching(query, everyNetwork)) {
        kept.insert(rowKey(entry));
    }
    column_->filter([&kept](const QString& key) { return kept.contains(key); });
    // Read after the filter has run; it is also true for an empty book, which gets a different
    // text.
    const bool none = column_->shownCount() == 0;

    if (book.entries.empty()) {
        empty_->setText(QStringLiteral("None yet."));
    } else if (none) {
        // Said as it comes: the keyboard stays in the search field.
        const QString noMatch = noAddressMatches(query);
        // Spoken only for a new sentence or when the label was hidden, so a refresh with the same
        // outcome doesn't repeat it. The test needs the label's state from before setVisible
        // below.
        if (noMatch != empty_->text() || empty_->isHidden()) empty_->say(noMatch);
    }
    empty_->setVisible(none);
}

void AddressBookView::startRenaming(const SavedAddress& entry) {
    if (renaming_) return;
    renaming_ = new RenameAddressSheet(model_, entry, this);
    // This signal comes for a confirmed and a cancelled sheet alike. The id is copied because
    // `entry` belongs to the caller and needn't outlive the sheet.
    connect(renaming_, &QDialog::finished, this, [this, id = entry.id] {
        // Deleted later, because the sheet is still in the middle of sending this signal.
        renaming_->deleteLater();
        renaming_ = nullptr;
        // The keyboard goes back to the renamed entry's "Rename", which now says the new name.
        for (AddressRow* row : column_->rows()) {
            if (row->entry().id == id) row->renameButton()->setFocus();
        }
    });
    renaming_->open();
}

void AddressBookView::confirmDeleting(const SavedAddress& entry) {
    if (deleting_) return;
    deleting_ = new ScreenBoundMessageBox(this);
    deleting_->setWindowModality(Qt::WindowModal);
    deleting_->setWindowTitle(QStringLiteral("Delete \u201c") + entry.name +
                              QStringLiteral("\u201d?"));
    deleting_->setText(deleting_->windowTitle());
    deleting_->setInformativeText(entry.name +
                                  QStringLiteral(" will be removed from your address book. "
                                                 "Payments already made aren't affected."));
    QPushButton* confirm =
        deleting_->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton* cancel = deleting_->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    PaletteTint::apply(*confirm, QPalette::ButtonText, Palette::danger);
    // The safe answer is the default: Return and Escape both cancel, and only a deliberate
    // press of the destructive button goes on.
    confirm->setAutoDefault(false);
    deleting_->setDefaultButton(cancel);
    deleting_->setEscapeButton(cancel);
    connect(deleting_, &QMessageBox::buttonClicked, this,
            [this, confirm, entry](QAbstractButton* clicked) {
                // `entry` is a copy here, since deleting removes the row that asked for it.
                // Cancelling deletes nothing.
                if (clicked == confirm) deleteEntry(entry);
            });
    connect(deleting_, &QDialog::finished, this, [this] {
        deleting_->deleteLater();
        deleting_ = nullptr;
    });
    deleting_->open();
    // With the focus here Space cancels too.
    cancel->setFocus();
}

}  // namespace kesto
