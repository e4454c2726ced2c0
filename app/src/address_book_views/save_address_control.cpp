/*
 * Shows whether an address is in the book and, if it isn't, offers to save it from a popover. The
 * address, the network and the model's book decide what is visible, and refresh works it out again
 * whenever one of them changes. Opening creates a form inside the popover; closing the popover,
 * for whatever reason, disposes of that form through close(). A save is noticed through the
 * model's signal, not through a result from the form.
 */
#include "address_book_views/save_address_control.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "address_book/address_book.h"
#include "address_book_views/save_address_form.h"
#include "components/network_colours.h"
#include "components/palette_tint.h"
#include "components/popover.h"
#include "components/symbol_image.h"
#include "components/text_style.h"
#include "components/view_style.h"
#include "components/wrapped_label.h"
#include "model/app_model.h"

namespace kesto {
namespace {

constexpr int formWidth = 340;

}  // namespace

SaveAddressControl::SaveAddressControl(AppModel& model, QString address, Network network,
                                       QWidget* parent)
    : QWidget(parent),
      model_(model),
      address_(std::move(address)),
      network_(network),
      saved_(new QWidget(this)),
      savedSymbol_(new SymbolImage(QStringLiteral("emblem-default-symbolic"),
                                   networkColours(network).text, saved_)),
      savedText_(new WrappedLabel(saved_)),
      button_(new QPushButton(QIcon::fromTheme(QStringLiteral("list-add-symbolic")),
                              QStringLiteral("Save address\u2026"), this)),
      popover_(new Popover(*button_, QStringLiteral("Save address"))) {
    const QFont callout = styledFont(TextStyle::callout, font());
    savedText_->setFont(callout);
    savedSymbol_->setFont(callout);
    auto* savedLayout = new QHBoxLayout(saved_);
    savedLayout->setContentsMargins(0, 0, 0, 0);
    savedLayout->setSpacing(4);
    savedLayout->addWidget(savedSymbol_);
    savedLayout->addWidget(savedText_);

    makeLinkStyled(*button_);
    button_->setAutoDefault(false);
    button_->setToolTip(QStringLiteral("Save this address in your address book"));

    popover_->setFixedWidth(designWidth(formWidth, font()));
    auto* popoverLayout = new QVBoxLayout(popover_);
    // This layout starts empty and stays with the popover; open() puts each new form into it.
    popoverLayout->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(saved_);
    layout->addWidget(button_);

    connect(button_, &QPushButton::clicked, this, &SaveAddressControl::open);
    connect(popover_, &Popover::closed, this, &SaveAddressControl::close);
    connect(&model_, &AppModel::addressBookChanged, this, &SaveAddressControl::refresh);
    // Neither the line nor the button has its proper visibility until this first call.
    refresh();
}

// Child widgets are destroyed after this destructor's body and the members, so a closed signal
// sent then would run close() on an object already partly gone.
SaveAddressControl::~SaveAddressControl() {
    // The popover goes with the widgets after this one, and hides as it goes.
    disconnect(popover_, nullptr, this, nullptr);
}

// Updates the line and the button only; a form that is already open isn't told of the new address.
void SaveAddressControl::setAddress(const QString& address) {
    address_ = address;
    refresh();
}

void SaveAddressControl::setNetwork(Network network) {
    network_ = network;
    refresh();
}

bool SaveAddressControl::showing() const {
    return popover_->isVisible();
}

// There are three outcomes: a match shows the "Saved as" line, a valid address without a match
// shows the button, and an invalid address without a match shows neither.
void SaveAddressControl::refresh() {
    const std::optional<SavedAddress> saved =
        model_.addressBook().entryMatching(address_, network_);
    if (saved) {
        // The colour is looked up again on each match, since setNetwork may have changed the
        // network since the symbol was made.
        const DynamicColor colour = networkColours(network_).text;
        savedSymbol_->setSymbol(QStringLiteral("emblem-default-symbolic"), colour);
        PaletteTint::apply(*savedText_, QPalette::WindowText, colour);
        savedText_->setText(QStringLiteral("Saved as \u201c") + saved->name +
                            QStringLiteral("\u201d"));
        saved_->setAccessibleName(QStringLiteral("This address is saved as ") + saved->name);
    }
    saved_->setVisible(saved.has_value());
    button_->setVisible(!saved && isValidAddress(address_));
}

// The form's callback only hides the popover; the cleanup belongs to close(), so cancelling,
// saving and clicking elsewhere can share one path.
void SaveAddressControl::open() {
    // Each opening starts a new form: an empty name, no result, the caller's network.
    form_ = new SaveAddressForm(
        model_, address_, network_, [this] { popover_->hide(); }, popover_);
    popover_->layout()->addWidget(form_);
    popover_->showAtAnchor();
    form_->setFocus();
}

void SaveAddressControl::close() {
    // The form may still be inside its own button's click.
    if (form_) form_->deleteLater();
    // The deferred deletion leaves the form alive for now, so the pointer is cleared at once and a
    // later close() finds nothing to delete.
    form_ = nullptr;
    // Saved: the line that says so stands where the button was, and takes the focus the button
    // had rather than letting it jump to the window's first control.
    if (button_->isHidden() && saved_->isVisible()) saved_->setFocus();
}

}  // namespace kesto
