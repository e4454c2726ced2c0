/*
 * Lays out the form that moves LTC from the Litecoin balance to KESTO and keeps its texts and
 * button in step with the model. Model signals lead to one of two refreshes, one for the bridge's
 * terms and sync state, one for the balance. Both end by recomputing the button, which also
 * depends on the amount typed and on whether a move is being prepared. Pressing it starts a
 * coroutine that has the model's payments prepare the move from the text in the field.
 */
#include "screens/move_in_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <optional>

#include "components/amount_field.h"
#include "components/awaited_action.h"
#include "components/balance_tile.h"
#include "components/field.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/result_line.h"
#include "components/symbol_image.h"
#include "components/text_style.h"
#include "components/tinted_button.h"
#include "components/word_wrap_label.h"
#include "model/app_model.h"
#include "model/bridge_terms.h"
#include "model/model_messages.h"
#include "screens/deposit_list.h"
#include "screens/form_preparation.h"
#include "services/amounts.h"
#include "services/detached_task.h"

namespace kesto {
namespace {

constexpr int tileWidth = 360;

// Shown while the bridge's information hasn't arrived.
constexpr QStringView fallbackConfirmations = u"12 confirmations";

// The sync progress as a whole percentage, cut toward zero. Progress the bridge sends that
// isn't a number in range shows as 0 rather than stopping the program.
qint64 percentOf(double progress) {
    // Converting a double outside the 64-bit range to an integer is undefined behaviour, so the
    // range is checked before the cast. NaN and infinity fail the finite test. Progress of 0.987
    // gives 98.
    const double percent = std::trunc(progress * 100);
    constexpr double limit = 9'223'372'036'854'774'784.0;  // below 2^63, exactly representable
    if (!std::isfinite(percent) || percent < -limit || percent > limit) return 0;
    return static_cast<qint64>(percent);
}

}  // namespace

// Builds the widgets, connects the signals, then fills the texts in. Members are initialised in
// the order the class declares them, so syncNotice_ has to be declared before syncText_, which
// takes it as its parent.
MoveInView::MoveInView(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      explanation_(new WordWrapLabel(this)),
      syncNotice_(new QWidget(this)),
      syncText_(new WordWrapLabel(syncNotice_)),
      tile_(new BalanceTile(model.amountDisplay(), Network::litecoin, std::nullopt, std::nullopt,
                            this)),
      amount_(new AmountField(model.amountDisplay(), this)),
      limits_(new WordWrapLabel(this)),
      button_(new TintedButton(QStringLiteral("Review move"), Palette::kestoAccent, this)),
      result_(new ResultLine(this)),
      deposits_(new DepositList(model, this)) {
    // This text includes the bridge's confirmations summary; as plain text, Qt doesn't look for
    // markup in it.
    explanation_->setTextFormat(Qt::PlainText);

    auto* waiting = new SymbolImage(QStringLiteral("document-open-recent-symbolic"),
                                    Palette::litecoinText, syncNotice_);
    syncText_->setTextFormat(Qt::PlainText);
    PaletteTint::apply(*syncText_, QPalette::WindowText, Palette::litecoinText);
    auto* syncLayout = new QHBoxLayout(syncNotice_);
    syncLayout->setContentsMargins(0, 0, 0, 0);
    syncLayout->setSpacing(6);
    syncLayout->addWidget(waiting, 0, Qt::AlignTop);
    syncLayout->addWidget(syncText_, 1);

    tile_->setMaximumWidth(designWidth(tileWidth, font()));

    limits_->setTextFormat(Qt::PlainText);
    limits_->setFont(styledFont(TextStyle::callout, font()));
    PaletteTint::apply(*limits_, QPalette::WindowText, Palette::secondaryInk);

    auto* note = new WordWrapLabel(
        QStringLiteral("Your deposit address is checked against the signers' keys first."), this);
    note->setFont(styledFont(TextStyle::caption, font()));
    PaletteTint::apply(*note, QPalette::WindowText, Palette::secondaryInk);
    auto* action = new QHBoxLayout;
    action->setSpacing(12);
    action->addWidget(button_, 0, Qt::AlignVCenter);
    action->addWidget(note, 1, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    // The screen's margin is the window's, as for every section.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);
    layout->addWidget(explanation_);
    layout->addWidget(syncNotice_);
    layout->addWidget(tile_);
    layout->addWidget(amount_);
    layout->addWidget(limits_);
    layout->addLayout(action);
    layout->addWidget(result_);
    layout->addWidget(deposits_);
    // Takes up the spare height, so the rows above stay together at the top.
    layout->addStretch(1);

    connectAmountForm(
        *this, model_, *tile_, *amount_, *button_, [this] { review(); },
        [this] { updateButton(); });
    // The list must hold signals of one and the same pointer type, or `auto` can't be deduced.
    // Unit and price changes belong here because the fee and limits are formatted with the model's
    // amount display.
    for (const auto changed :
         {&AppModel::infoChanged, &AppModel::statusChanged, &AppModel::unitChanged,
          &AppModel::priceChanged, &AppModel::usdReadyChanged}) {
        connect(&model_, changed, this, &MoveInView::showTerms);
    }
    for (const auto changed : {&AppModel::ltcChanged, &AppModel::ltcNoteChanged}) {
        connect(&model_, changed, this, &MoveInView::showBalance);
    }
    // The signals only report later changes, so the first texts are set here.
    showTerms();
    showBalance();
}

// The minimum and maximum may be read only after limitsRead() has passed. A maximum of zero counts
// as no maximum, and its sentence is left out.
QString MoveInView::limitsText(const BridgeInfo& info) const {
    const DepositTerms terms = DepositTerms::of(info);
    if (!terms.limitsRead()) return unreadableLimits();
    const AmountDisplay amounts = model_.amountDisplay();
    QString text = model_message::minimumIs(amounts.format(*terms.minimum));
    if (!terms.maximum->isZero()) {
        text += QStringLiteral(" During the beta the maximum is ") +
                amounts.format(*terms.maximum) + QStringLiteral(" per deposit.");
    }
    return text;
}

// A plain callback can't await, so the task is started detached and this returns without its
// outcome.
void MoveInView::review() {
    runDetached(prepare(), lcComponents(), "Preparing the move-in");
}

// An ordinary function that passes on the helper's task, since it has no co_await or co_return of
// its own. The amount is read when the second callback runs, not when it is created here.
QCoro::Task<> MoveInView::prepare() {
    return prepareFromForm(
        *this, *result_, *amount_, [this](bool moving) { setMoving(moving); },
        [this] { return model_.payments().prepareMoveIn(amount_->text()); });
}

// The flag has to change before updateButton() reads it. While it's set the button stays disabled,
// so a second press can't start another preparation.
void MoveInView::setMoving(bool moving) {
    moving_ = moving;
    button_->setText(moving ? QStringLiteral("Preparing\u2026") : QStringLiteral("Review move"));
    updateButton();
}

// Tells three cases apart: no information yet, which uses the fallback confirmations and fee;
// information whose fee doesn't read, which shows no number; and a readable fee.
void MoveInView::showTerms() {
    const std::optional<BridgeInfo>& info = model_.info();
    const QString confirmations =
        info ? info->confirmationsSummary() : fallbackConfirmations.toString();
    const std::optional<DepositTerms> terms =
        info ? std::optional(DepositTerms::of(*info)) : std::nullopt;
    const QString start =
        QStringLiteral(
            "Move LTC from your Litecoin balance to KESTO. It's credited one for one "
            "once Litecoin has confirmed it enough for its size (") +
        confirmations + QStringLiteral(", about 2.5 minutes each)");
    if (terms && !terms->fee) {
        // A fee that doesn't read is never shown as some other number.
        explanation_->setText(start + QStringLiteral(". ") + unreadableFee());
    } else {
        // Terms without a fee took the branch above, so the fee can be dereferenced here whenever
        // there are terms.
        const QString fee = model_.amountDisplay().format(terms ? *terms->fee : fallbackCreditFee);
        explanation_->setText(start + QStringLiteral(", less a ") + fee + QStringLiteral(" fee."));
    }
    // Missing information leaves the form usable, since the fallbacks stand in for it. Information
    // that arrived but has an unreadable fee or limits blocks the button until better terms come.
    termsUsable_ = !terms || (terms->fee && terms->limitsRead());

    const std::optional<BridgeStatus>& status = model_.status();
    const bool syncing = status && status->litecoinSync && status->litecoinSync->syncing;
    if (syncing) {
        syncText_->setText(
            QStringLiteral("The bridge's Litecoin node is catching up (") +
            QString::number(percentOf(status->litecoinSync->progress)) +
            QStringLiteral("%). Deposits are credited once it reaches the present."));
    }
    // Hiding the notice leaves its old text in place; the text is set anew before the notice shows
    // again.
    syncNotice_->setVisible(syncing);

    if (info) limits_->setText(limitsText(*info));
    limits_->setVisible(info.has_value());
    // Must stay after termsUsable_ is assigned, or the button would follow the previous terms.
    updateButton();
}

// Without a balance the tile gets no amount rather than zero, and the button stays disabled. Only
// the confirmed part of the balance is shown.
void MoveInView::showBalance() {
    const std::optional<AddressView>& ltc = model_.ltc();
    tile_->setAmount(ltc ? std::optional(ltc->confirmed) : std::nullopt);
    tile_->setNote(model_.ltcNote().value_or(QStringLiteral("Available to move")));
    updateButton();
}

// The one place that enables the button, so whatever changes one of its four conditions has to
// call it. The amount is only tested for being empty: text that isn't a number, or a sum above the
// balance, still enables the button and goes to prepareMoveIn() as typed.
void MoveInView::updateButton() {
    button_->setEnabled(!moving_ && termsUsable_ && !amount_->text().isEmpty() &&
                        model_.ltc().has_value());
}

}  // namespace kesto
