/*
 * Builds the wallet screen from top to bottom and keeps it in step with the model. Model signals
 * lead to handlers that read the model again and rewrite the address, tiles, notes and activity.
 * The send form works the other way: its two texts and the chosen network go through review() to
 * the model's payments, and updateButton() sets the button from the texts and sending_. Radio
 * buttons and address book picks both change the network through setNetwork(). The constructor
 * connects first and then fills the screen once.
 */
#include "screens/wallet_view.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "address_book_views/save_address_control.h"
#include "address_book_views/saved_address_picker.h"
#include "components/address_text.h"
#include "components/amount_field.h"
#include "components/arrow_choice.h"
#include "components/awaited_action.h"
#include "components/balance_tile.h"
#include "components/copy_button.h"
#include "components/field.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/prominent_button.h"
#include "components/reflow_row.h"
#include "components/result_line.h"
#include "components/text_style.h"
#include "components/trimming.h"
#include "components/unit_picker.h"
#include "components/unit_segment.h"
#include "components/word_wrap_label.h"
#include "model/amount_display_updates.h"
#include "model/app_model.h"
#include "model/held_coins.h"
#include "screens/activity.h"
#include "screens/in_flight_view.h"
#include "services/amounts.h"
#include "services/detached_task.h"

namespace kesto {
namespace {

// The label needs a parent already, since the style is worked out from the parent's font. Plain
// text keeps Qt from reading any part of the text as markup.
QLabel* styled(QLabel* shown, TextStyle style) {
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(styledFont(style, shown->parentWidget()->font()));
    return shown;
}

QLabel* label(const QString& text, TextStyle style, QWidget* parent) {
    return styled(new QLabel(text, parent), style);
}

QLabel* wrappedLabel(const QString& text, TextStyle style, QWidget* parent) {
    return styled(new WordWrapLabel(text, parent), style);
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    QLabel* title = label(text, TextStyle::title2, parent);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    return title;
}

QLabel* secondary(QLabel* shown) {
    PaletteTint::apply(*shown, QPalette::WindowText, Palette::secondaryInk);
    return shown;
}

}  // namespace

// save_ reads network_ in the initialiser list; that works because network_ is declared before
// save_ in the class and so already holds its default, kesto. Keep that order of declaration.
WalletView::WalletView(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      address_(new AddressText(QString(), TextStyle::title3, this)),
      copy_(new CopyButton(QString(), CopyButton::Content::plain, this)),
      litecoinTile_(new BalanceTile(model.amountDisplay(), Network::litecoin, std::nullopt,
                                    std::nullopt, this)),
      kestoTile_(
          new BalanceTile(model.amountDisplay(), Network::kesto, std::nullopt, std::nullopt, this)),
      inFlight_(new InFlightView(model, this)),
      networks_(new QButtonGroup(this)),
      kestoOption_(new QRadioButton(QStringLiteral("KESTO \u00b7 final in seconds"), this)),
      litecoinOption_(new QRadioButton(
          QStringLiteral("Litecoin \u00b7 a block about every 2.5 minutes"), this)),
      to_(new Field(QStringLiteral("To address"), true, QString(), this)),
      addressTools_(new QHBoxLayout),
      save_(new SaveAddressControl(model, QString(), network_, this)),
      amount_(new AmountField(model.amountDisplay(), this)),
      reviewButton_(new ProminentButton(QStringLiteral("Review"), this)),
      resultLine_(new ResultLine(this)),
      kestoActivity_(new Activity(model, Network::kesto, this)),
      litecoinActivity_(new Activity(model, Network::litecoin, this)) {
    // The own address.
    QLabel* yourAddress =
        secondary(label(QStringLiteral("Your address"), TextStyle::subheadline, this));
    QFont medium = yourAddress->font();
    medium.setWeight(QFont::Medium);
    yourAddress->setFont(medium);
    // Broken into lines where the screen is too narrow for it, as at a large font.
    PaletteTint::apply(*address_, QPalette::Text, Palette::ink);
    address_->setAccessibleDescription(QStringLiteral("Your address"));
    copy_->setAutoDefault(false);
    auto* addressRow = new ReflowRow(8);
    addressRow->addWidget(address_);
    addressRow->addWidget(copy_);
    addressRow->setAlignment(copy_, Qt::AlignLeft);
    auto* addressCard = new QVBoxLayout;
    addressCard->setSpacing(6);
    addressCard->addWidget(yourAddress);
    addressCard->addLayout(addressRow);
    QLabel* sameAddress = secondary(
        wrappedLabel(QStringLiteral("The same on Litecoin and KESTO: one key, two networks."),
                     TextStyle::callout, this));
    addressCard->addWidget(sameAddress);

    // The balances, one above the other where they don't fit side by side.
    auto* tiles = new ReflowRow(12);
    tiles->addWidget(litecoinTile_);
    tiles->addWidget(kestoTile_);
    auto* balances = new QVBoxLayout;
    balances->setSpacing(8);
    auto* unitPicker = new UnitPicker(model.amountDisplay(), this);
    balances->addWidget(unitPicker, 0, Qt::AlignRight);
    balances->addLayout(tiles);

    // The send form.
    auto* sendOn = new QWidget(this);
    sendOn->setAccessibleName(QStringLiteral("Send on"));
    auto* options = new QVBoxLayout;
    options->setSpacing(4);
    for (QRadioButton* option : {kestoOption_, litecoinOption_}) {
        option->setParent(sendOn);
        networks_->addButton(option);
        options->addWidget(option);
    }
    // Set before buttonToggled is connected below, so it runs no handler. It has to match
    // network_'s default, or the form would show one network and send on the other.
    kestoOption_->setChecked(true);
    chooseWithArrows({kestoOption_, litecoinOption_});
    auto* sendOnRow = new ReflowRow(12, sendOn);
    auto* sendOnLabel = new QLabel(QStringLiteral("Send on"), sendOn);
    sendOnRow->addWidget(sendOnLabel);
    sendOnRow->setAlignment(sendOnLabel, Qt::AlignLeft | Qt::AlignTop);
    sendOnRow->addLayout(options);
    // Each option as wide as its title: a click beside it chooses nothing.
    sendOnRow->setAlignment(options, Qt::AlignLeft);

    addressTools_->setSpacing(16);
    // Runs while addressTools_ is still empty: the picker goes in at index 0, and save_ and the
    // stretch follow it.
    makePicker();
    addressTools_->addWidget(save_);
    addressTools_->addStretch(1);
    auto* addressBlock = new QVBoxLayout;
    addressBlock->setSpacing(4);
    addressBlock->addWidget(to_);
    addressBlock->addLayout(addressTools_);

    reviewButton_->setAutoDefault(false);
    auto* reviewRow = new ReflowRow(12);
    reviewRow->addWidget(reviewButton_);
    reviewRow->setAlignment(reviewButton_, Qt::AlignLeft);
    QLabel* reviewNote = secondary(
        wrappedLabel(QStringLiteral("You review every payment, then your passphrase signs it."),
                     TextStyle::caption, this));
    reviewRow->addWidget(reviewNote);

    auto* sendForm = new QVBoxLayout;
    sendForm->setSpacing(12);
    sendForm->addWidget(sectionTitle(QStringLiteral("Send LTC"), this));
    sendForm->addWidget(sendOn);
    sendForm->addLayout(addressBlock);
    sendForm->addWidget(amount_);
    sendForm->addLayout(reviewRow);
    sendForm->addWidget(resultLine_);

    // The activity.
    auto* activity = new QVBoxLayout;
    activity->setSpacing(10);
    activity->addWidget(sectionTitle(QStringLiteral("Recent activity"), this));
    activity->addWidget(kestoActivity_);
    activity->addWidget(litecoinActivity_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(26);
    layout->addLayout(addressCard);
    layout->addLayout(balances);
    layout->addWidget(inFlight_);
    layout->addLayout(sendForm);
    layout->addLayout(activity);
    layout->addStretch(1);

    // A switch toggles two buttons, the old one off and the new one on. Only the second names the
    // network to take; the handler finds it by comparing the button with each network's option.
    connect(networks_, &QButtonGroup::buttonToggled, this,
            [this](QAbstractButton* button, bool on) {
                if (!on) return;
                for (const Network network : allNetworks) {
                    if (button == networkOption(network)) setNetwork(network);
                }
            });
    connect(to_, &Field::textChanged, this, [this](const QString& text) {
        save_->setAddress(text);
        updateButton();
    });
    connect(amount_, &AmountField::textChanged, this, &WalletView::updateButton);
    // Return in the form's last field is its button's.
    connect(amount_->field()->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // Return doesn't pass through the button, so its enabled state is checked here; otherwise
        // Return could start a send with an empty field, or a second one while the first is being
        // prepared.
        if (reviewButton_->isEnabled())
            runDetached(review(), lcComponents(), "Preparing the payment");
    });
    for (const BalanceTile* tile : {litecoinTile_, kestoTile_}) {
        connect(tile, &BalanceTile::unitChosen, &model_, &AppModel::setUnit);
    }
    connect(unitPicker, &UnitPicker::unitChosen, &model_, &AppModel::setUnit);
    followAmountDisplay(model_, *this, [this, unitPicker](const AmountDisplay& amounts) {
        unitPicker->setAmountDisplay(amounts);
        litecoinTile_->setAmountDisplay(amounts);
        kestoTile_->setAmountDisplay(amounts);
        amount_->setAmountDisplay(amounts);
    });
    connect(reviewButton_, &QPushButton::clicked, this,
            [this] { runDetached(review(), lcComponents(), "Preparing the payment"); });

    connect(&model_, &AppModel::addressChanged, this, &WalletView::showAddress);
    connect(&model_, &AppModel::ltcChanged, this, &WalletView::showLitecoin);
    connect(&model_, &AppModel::ltcNoteChanged, this, &WalletView::showLitecoin);
    connect(&model_, &AppModel::vmChanged, this, &WalletView::showKesto);
    // The notes count the change of outgoing payments and are written in the user's unit.
    for (const auto changed : {&AppModel::outgoingChanged, &AppModel::unitChanged,
                               &AppModel::priceChanged, &AppModel::usdReadyChanged}) {
        connect(&model_, changed, this, [this] {
            // The model's own Litecoin note, when there is one, takes the place of the balance
            // note. showLitecoin() has the same rule; the two must stay alike, or the note would
            // depend on which signal came last.
            litecoinTile_->setNote(model_.ltcNote() ? model_.ltcNote()
                                                    : balanceNote(model_.ltc(), Network::litecoin));
            kestoTile_->setNote(balanceNote(model_.vm(), Network::kesto));
        });
    }
    // Tab follows the screen down: the unit picker stands above the tiles.
    QWidget* before = copy_;
    for (UnitSegment* segment : unitPicker->segments()) {
        setTabOrder(before, segment);
        before = segment;
    }

    // The signals report changes only, so what the model already holds is shown once here.
    showAddress();
    showLitecoin();
    showKesto();
    updateButton();
}

QRadioButton* WalletView::networkOption(Network network) const {
    switch (network) {
        case Network::kesto:
            return kestoOption_;
        case Network::litecoin:
            return litecoinOption_;
    }
    // Reached only for a value that is neither network. setNetwork() uses the result without
    // testing it, so each network passed there needs a case above.
    return nullptr;
}

// Ticking the option can call this method again through the toggled handler. With kesto chosen,
// setNetwork(litecoin) ticks litecoinOption_; the inner call finds it ticked, sets network_,
// updates save_ and makes the picker. Back in the outer call network_ is already litecoin, so it
// returns and the picker is made once. A click on an option takes only the inner path.
void WalletView::setNetwork(Network network) {
    networkOption(network)->setChecked(true);
    if (network == network_) return;
    network_ = network;
    save_->setNetwork(network);
    makePicker();
}

// The picker offers the chosen network's addresses only, so it is made afresh for each.
void WalletView::makePicker() {
    auto* picker = new SavedAddressPicker(
        model_, {network_},
        [this](const SavedAddress& entry) {
            to_->setText(entry.address);
            setNetwork(entry.network);
        },
        this);
    picker->setAutoDefault(false);
    // The first call finds no picker and puts one in front; later calls swap the new one into the
    // old one's place, so save_ stays behind it.
    if (picker_ == nullptr) {
        addressTools_->insertWidget(0, picker);
    } else {
        // replaceWidget() hands back the old picker's layout item, which then belongs to the
        // caller. Deleting it frees the item and leaves the picker itself alive for the lines
        // below.
        delete addressTools_->replaceWidget(picker_, picker);
        // The pick that asks for a new picker is still being handled by the old one.
        picker_->hide();
        picker_->deleteLater();
    }
    // Tab reaches it right after the address field.
    setTabOrder(to_->lineEdit(), picker);
    picker_ = picker;
}

// Hands over the chosen network, the address without spaces or tabs at its ends, and the amount as
// typed. The begin step clears the last result, so an old error doesn't stand beside a new
// attempt.
QCoro::Task<> WalletView::review() {
    return awaitAction(
        *this,
        [this] {
            return model_.payments().prepareSend(
                network_, trimmedOfSpacesAndTabs(to_->text()).toString(), amount_->text());
        },
        [this] {
            // The emptied form turns "Review" off; once the sheet closes, the keyboard is back
            // at the start of the next payment.
            to_->lineEdit()->setFocus();
            to_->setText(QString());
            amount_->setText(QString());
        },
        {.begin =
             [this] {
                 setSending(true);
                 result_.reset();
                 resultLine_->setResult(std::nullopt);
             },
         .showFailure =
             [this](const QString& failure) {
                 result_ = ActionResult{false, failure};
                 resultLine_->setResult(result_);
             },
         .end = [this] { setSending(false); }});
}

// sending_ is set before updateButton(), which reads it. The button is off while a payment is
// being prepared and comes back on afterwards only if both texts are filled.
void WalletView::setSending(bool sending) {
    sending_ = sending;
    reviewButton_->setText(sending ? QStringLiteral("Preparing\u2026") : QStringLiteral("Review"));
    updateButton();
}

// Tests only that there is text, before trimming; whether it reads as an address or an amount
// isn't judged here.
void WalletView::updateButton() {
    reviewButton_->setEnabled(!sending_ && !to_->text().isEmpty() && !amount_->text().isEmpty());
}

// Gives nothing when there is no view or nothing is pending. A pending sum that isn't negative
// counts as arriving; a negative one is leaving, and then the change of this network's outgoing
// payments is added up and named too.
std::optional<QString> WalletView::tileNote(const std::optional<AddressView>& view,
                                            Network network) const {
    if (!view) return std::nullopt;
    if (view->nothingPending()) return std::nullopt;
    const SignedAmount pending = view->pending.reading();
    const AmountDisplay amounts = model_.amountDisplay();
    if (!pending.negative) {
        return u'+' + amounts.format(pending.size) +
               QStringLiteral(" arriving, waiting for a block");
    }
    Litoshis change;
    // With outgoing changes of 5 and 7 on this network and 9 on the other, change comes to 12. If
    // the sum is zero, the clause about change is left out.
    for (const Outgoing& payment : model_.outgoing()) {
        if (payment.network == network) change = change + payment.change;
    }
    QString note = amounts.formatSigned(pending) + QStringLiteral(" leaving");
    if (!change.isZero())
        note +=
            QStringLiteral("; ") + amounts.format(change) + QStringLiteral(" change comes back");
    return note + QStringLiteral(" when it confirms");
}

// Joins the two notes with a full stop and a space when both exist; a single one stands alone, and
// with neither the result is nullopt.
std::optional<QString> WalletView::balanceNote(const std::optional<AddressView>& view,
                                               Network network) const {
    const std::optional<QString> moving = tileNote(view, network);
    const std::optional<QString> held =
        view ? heldCoinsNote(model_.amountDisplay(), *view, model_.outgoing(), network)
             : std::nullopt;
    if (moving && held) return *moving + QStringLiteral(". ") + *held;
    return moving ? moving : held;
}

// The text and the copy button get the same string, empty while the model has no address.
void WalletView::showAddress() {
    const QString address = model_.address().value_or(QString());
    address_->setAddress(address);
    copy_->setCopyText(address);
}

// A missing view gives the tile no amount and the list a null pointer, unlike a view whose history
// is empty. The model's Litecoin note outranks both the balance note and the list's "Nothing yet"
// text.
void WalletView::showLitecoin() {
    const std::optional<AddressView>& view = model_.ltc();
    const std::optional<QString>& note = model_.ltcNote();
    litecoinTile_->setAmount(view ? std::optional(view->confirmed) : std::nullopt);
    litecoinTile_->setNote(note ? note : balanceNote(view, Network::litecoin));
    litecoinActivity_->setEntries(
        view ? &view->history : nullptr,
        note.value_or(
            QStringLiteral("Nothing yet. Send LTC to your address from any Litecoin wallet.")));
    chainActivity();
}

void WalletView::showKesto() {
    const std::optional<AddressView>& view = model_.vm();
    kestoTile_->setAmount(view ? std::optional(view->confirmed) : std::nullopt);
    kestoTile_->setNote(balanceNote(view, Network::kesto));
    kestoActivity_->setEntries(view ? &view->history : nullptr,
                               QStringLiteral("Nothing yet. Move LTC over from Litecoin."));
    chainActivity();
}

// The inner call runs first, and what it returns is where Litecoin's chain begins. Both
// showLitecoin() and showKesto() end here, since KESTO's links decide where Litecoin's start.
void WalletView::chainActivity() {
    // After the send form's result line, KESTO's links, then Litecoin's.
    litecoinActivity_->chainLinksAfter(
        kestoActivity_->chainLinksAfter(resultLine_->messageLabel()));
}

}  // namespace kesto
