/*
 * Builds a small form that names an address, picks its network and stores it in the address book.
 * Name edits switch the Save button on or off, and both a click and Return end in the same save.
 * That works on its own copy of the book, so the model learns of the new entry only once the file
 * holds it. The form doesn't close itself; it calls the handler it was given.
 */
#include "address_book_views/save_address_form.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "address_book/address_book.h"
#include "address_book_views/name_field.h"
#include "components/address_text.h"
#include "components/network_choice.h"
#include "components/prominent_button.h"
#include "components/result_line.h"
#include "components/text_style.h"
#include "components/trimming.h"
#include "components/view_style.h"
#include "model/app_model.h"
#include "services/core_client/wallet_core.h"

namespace kesto {

// `address_` is declared before `addressText_`, so it is already filled when the text is built
// from it; the parameter itself has been moved from by then. Only the display is normalized, and
// the book gets the address as it was passed in.
SaveAddressForm::SaveAddressForm(AppModel& model, QString address, Network network,
                                 std::function<void()> done, QWidget* parent)
    : QWidget(parent),
      model_(model),
      address_(std::move(address)),
      done_(std::move(done)),
      addressText_(new AddressText(normalizedAddress(address_), this)),
      name_(new NameField(QString(), this)),
      network_(new NetworkChoice(network, this)),
      result_(new ResultLine(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      save_(new ProminentButton(QStringLiteral("Save"), this)) {
    auto* title = new QLabel(QStringLiteral("Save address"), this);
    title->setFont(styledFont(TextStyle::headline, font()));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(addressText_);
    layout->addWidget(name_);
    layout->addWidget(network_);
    layout->addWidget(result_);
    layout->addLayout(buttons);

    connect(name_, &NameField::nameChanged, this, &SaveAddressForm::updateSaveButton);
    connect(cancel_, &QPushButton::clicked, this, [this] { done_(); });
    connect(save_, &QPushButton::clicked, this, &SaveAddressForm::save);
    // No change signal has come yet, so the button's first state is set by hand.
    updateSaveButton();
    setFocusProxy(name_);
}

void SaveAddressForm::save() {
    AddressBook book = model_.addressBook();
    try {
        // Adding and writing share one try block, so a failure of either leaves the model's book
        // untouched.
        book.add(name_->name(), address_, network_->network(), QDateTime::currentDateTimeUtc(),
                 WalletCore::decodeAddress);
        book.save(AddressBook::fileURL());
    } catch (const UserError& error) {
        result_->setResult(ActionResult{false, error.message()});
        return;
    }
    model_.setAddressBook(std::move(book));
    done_();
}

void SaveAddressForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The event is accepted even when Save is disabled, so Return on a blank name does
            // nothing and doesn't travel on to the parent widget.
            if (save_->isEnabled()) save();
            event->accept();
            return;
        case Qt::Key_Escape:
            done_();
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void SaveAddressForm::updateSaveButton() {
    // A name of only spaces or tabs counts as blank.
    save_->setEnabled(!trimmedOfSpacesAndTabs(name_->name()).isEmpty());
}

}  // namespace kesto
