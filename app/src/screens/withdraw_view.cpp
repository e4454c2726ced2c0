/*
 * Builds the withdrawal form and keeps it in step with the model. Bridge terms and balance come in
 * through showTerms() and showBalance(), which run on the model's signals and once at the end of
 * the constructor. Input goes out through review(), which starts prepare() detached, and prepare()
 * hands the texts to the model's payments. updateButton() joins the two paths: it needs usable
 * terms, both texts and no preparation under way.
 */
#include "screens/withdraw_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

#include "address_book_views/save_address_control.h"
#include "address_book_views/saved_address_picker.h"
#include "components/amount_field.h"
#include "components/awaited_action.h"
#include "components/balance_tile.h"
#include "components/field.h"
#include "components/palette.h"
#include "components/reflow_row.h"
#include "components/result_line.h"
#include "components/text_style.h"
#include "components/tinted_button.h"
#include "components/trimming.h"
#include "components/view_style.h"
#include "components/word_wrap_label.h"
#include "model/app_model.h"
#include "model/bridge_terms.h"
#include "model/held_coins.h"
#include "model/model_messages.h"
#include "screens/form_preparation.h"
#include "screens/withdrawal_list.h"
#include "services/detached_task.h"

namespace kesto {
namespace {

constexpr int tileWidth = 360;

}  // namespace

WithdrawView::WithdrawView(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      explanation_(new WordWrapLabel(this)),
      tile_(new BalanceTile(model.amountDisplay(), Network::kesto, std::nullopt,
                            QStringLiteral("Available to withdraw"), this)),
      to_(new Field(QStringLiteral("To Litecoin address"), true, QString(), this)),
      useOwn_(new QPushButton(QStringLiteral("Use my Litecoin address"), this)),
      picker_(new SavedAddressPicker(
          model, {Network::litecoin},
          [this](const SavedAddress& entry) { to_->setText(entry.address); }, this)),
      save_(new SaveAddressControl(model, QString(), Network::litecoin, this)),
      amount_(new AmountField(model.amountDisplay(), this)),
      button_(new TintedButton(QStringLiteral("Review withdrawal"), Palette::litecoinAccent, this)),
      result_(new ResultLine(this)),
      withdrawals_(new WithdrawalList(model, this)) {
    explanation_->setTextFormat(Qt::PlainText);

    tile_->setMaximumWidth(designWidth(tileWidth, font()));

    makeLinkStyled(*useOwn_);
    useOwn_->setAutoDefault(false);
    picker_->setAutoDefault(false);
    // One under the other where a large font makes them too wide for one line.
    auto* choices = new ReflowRow(16);
    // The casts give the braced list a single element type, which the loop needs, since the three
    // are pointers to different classes.
    for (QWidget* choice : {static_cast<QWidget*>(useOwn_), static_cast<QWidget*>(picker_),
                            static_cast<QWidget*>(save_)}) {
        choices->addWidget(choice);
        choices->setAlignment(choice, Qt::AlignLeft | Qt::AlignVCenter);
    }

    auto* destination = new QVBoxLayout;
    destination->setSpacing(4);
    destination->addWidget(to_);
    destination->addLayout(choices);

    auto* layout = new QVBoxLayout(this);
    // The screen's margin is the window's, as for every section.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);
    layout->addWidget(explanation_);
    layout->addWidget(tile_);
    layout->addLayout(destination);
    layout->addWidget(amount_);
    layout->addWidget(button_, 0, Qt::AlignLeft);
    layout->addWidget(result_);
    layout->addWidget(withdrawals_);
    layout->addStretch(1);

    // While the model has no address this puts an empty string in the field, which clears what was
    // typed there.
    connect(useOwn_, &QPushButton::clicked, this,
            [this] { to_->setText(model_.address().value_or(QString())); });
    connect(to_, &Field::textChanged, this, [this](const QString& text) {
        save_->setAddress(text);
        updateButton();
    });
    connectAmountForm(
        *this, model_, *tile_, *amount_, *button_, [this] { review(); },
        [this] { updateButton(); });
    for (const auto changed : {&AppModel::infoChanged, &AppModel::unitChanged,
                               &AppModel::priceChanged, &AppModel::usdReadyChanged}) {
        // The explanation contains formatted amounts, so it is built again for a new unit or
        // dollar price as well as for new bridge info.
        connect(&model_, changed, this, &WithdrawView::showTerms);
    }
    for (const auto changed :
         {&AppModel::vmChanged, &AppModel::outgoingChanged, &AppModel::unitChanged,
          &AppModel::priceChanged, &AppModel::usdReadyChanged}) {
        // outgoingChanged belongs here because the note under the balance is worked out from the
        // outgoing payments too.
        connect(&model_, changed, this, &WithdrawView::showBalance);
    }
    showTerms();
    showBalance();
    updateButton();
}

void WithdrawView::review() {
    runDetached(prepare(), lcComponents(), "Preparing the withdrawal");
}

// The address loses spaces and tabs at its ends; the amount goes as typed. setSending() is passed
// in so that the shared form code can switch this view's button.
QCoro::Task<> WithdrawView::prepare() {
    return prepareFromForm(
        *this, *result_, *amount_, [this](bool sending) { setSending(sending); },
        [this] {
            return model_.payments().prepareWithdraw(trimmedOfSpacesAndTabs(to_->text()).toString(),
                                                     amount_->text());
        });
}

void WithdrawView::setSending(bool sending) {
    sending_ = sending;
    button_->setText(sending ? QStringLiteral("Preparing\u2026")
                             : QStringLiteral("Review withdrawal"));
    updateButton();
}

// Without bridge info the fallback fee and minimum are shown and the form stays usable. With info,
// a figure that didn't read gives way to a sentence from unreadableFee() or unreadableLimits().
// For example, a readable minimum with an unreadable fee gives feeRead false and minimumRead true:
// the "about" clause is left out, the fee sentence comes last, and termsUsable_ becomes false.
void WithdrawView::showTerms() {
    const std::optional<BridgeInfo>& info = model_.info();
    const AmountDisplay amounts = model_.amountDisplay();
    const std::optional<WithdrawalTerms> terms =
        info ? std::optional(WithdrawalTerms::of(*info)) : std::nullopt;
    // A fee or a minimum that doesn't read is never shown as some other number.
    const bool feeRead = !terms || terms->fee;
    // True also when there are no terms at all, which selects the fallback below; with terms, the
    // minimum is dereferenced only where it has a value.
    const bool minimumRead = !terms || terms->minimum;
    QString text = QStringLiteral(
        "Withdraw LTC from KESTO to any Litecoin address. The bridge pays it "
        "seconds after the withdrawal is final on KESTO, less Litecoin's network "
        "fee");
    if (feeRead) {
        text += QStringLiteral(", about ") +
                amounts.format(terms ? *terms->fee : fallbackPayoutFee) + QStringLiteral(" today");
    }
    text +=
        QStringLiteral(". It confirms in the next Litecoin block, usually within a few minutes. ");
    if (!minimumRead) {
        text += unreadableLimits();
    } else {
        text += model_message::minimumIs(
            amounts.format(terms ? *terms->minimum : fallbackMinimumWithdrawal));
    }
    if (!feeRead) text += u' ' + unreadableFee();
    explanation_->setText(text);
    // One unreadable figure is enough to keep the button off. This is set before updateButton(),
    // which reads it.
    termsUsable_ = feeRead && minimumRead;
    updateButton();
}

void WithdrawView::showBalance() {
    const std::optional<AddressView>& vm = model_.vm();
    tile_->setAmount(vm ? std::optional(vm->confirmed) : std::nullopt);
    const std::optional<QString> held =
        vm ? heldCoinsNote(model_.amountDisplay(), *vm, model_.outgoing(), Network::kesto)
           : std::nullopt;
    // With nothing held the note is just the caption; otherwise the held coins follow after a full
    // stop and a space.
    tile_->setNote(QStringLiteral("Available to withdraw") +
                   (held ? QStringLiteral(". ") + *held : QString()));
}

// The texts are tested for being there, not for being valid. termsUsable_ starts true, so bridge
// info that hasn't arrived yet doesn't keep the button off.
void WithdrawView::updateButton() {
    button_->setEnabled(!sending_ && termsUsable_ && !to_->text().isEmpty() &&
                        !amount_->text().isEmpty());
}

}  // namespace kesto
