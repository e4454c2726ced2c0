/*
 * Turns the model's deposits, withdrawals and outgoing Litecoin payments into one list of cards.
 * The list is built in three passes, in that order, with the note on late blocks and the credit
 * fee worked out once beforehand. The deposit pass also collects transaction ids, which the
 * payment pass needs so that a move isn't shown twice. The withdrawal and payment helpers return
 * nothing when a record has no card to show. No state is kept between calls: each call builds the
 * whole list afresh.
 */
#include "screens/in_flight_cards.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

#include "model/app_model.h"
#include "model/bridge_terms.h"
#include "services/amounts.h"

namespace kesto {
namespace {

// Far beyond any real count, and small enough that the arithmetic below can't overflow.
constexpr qint64 blockCountLimit = 1'000'000'000'000;

// Copies each label into a QString, reading up to its terminating zero, so the labels must be
// zero-terminated literals such as u"Sent". The order of the list is the order of the steps.
InFlightCard::Steps steps(std::initializer_list<std::pair<const char16_t*, bool>> list) {
    InFlightCard::Steps result;
    for (const auto& [label, done] : list) result.push_back({QString::fromUtf16(label), done});
    return result;
}

// Builds a card for whatever deposit it's given; the caller has already left out the credited and
// refunded ones. Only the last branch waits for blocks, so only there is the note on late blocks
// attached.
InFlightCard depositCard(const AppModel& model, const DepositEntry& deposit, Litoshis fee,
                         const std::optional<QString>& stallNote) {
    const Litoshis amount = deposit.amount.size;
    // A fee above the amount gives 0 rather than a negative arrival: 500 less a fee of 800 arrives
    // as 0, while 2000 less 800 arrives as 1200.
    const Litoshis arrives(amount >= fee ? amount.count() - fee.count() : 0);
    InFlightCard card;
    card.id = deposit.id();
    card.title = QStringLiteral("Moving ") + model.amountDisplay().format(amount) +
                 QStringLiteral(" to KESTO");
    if (deposit.status == DepositStatus::held) {
        card.detail = QStringLiteral("Held for a refund: ") + deposit.reason.value_or(QString());
        card.tint = Palette::danger;
    } else if (deposit.status == DepositStatus::waitingForCapacity) {
        card.detail = QStringLiteral("Confirmed, and waiting for room under the beta limit.");
    } else if (deposit.status == DepositStatus::crediting) {
        // The required count stands for both numbers, so the row is full whatever count the
        // deposit carries.
        card.progress = InFlightCard::Blocks{deposit.required, deposit.required};
        card.detail = QStringLiteral("Confirmed. Crediting ") +
                      model.amountDisplay().format(arrives) + QStringLiteral(" now.");
    } else {
        // Only the subtraction uses the clamped copies: two extreme 64-bit values could overflow
        // it, while clamped ones differ by at most two trillion. The card still shows the counts
        // as they came. With 4 of 12 confirmations, 8 blocks remain and the text says "About 20
        // minutes left"; with more than required, the difference becomes 0, which
        // remainingTimeText() counts as one block.
        const qint64 confirmations =
            std::clamp(deposit.confirmations, -blockCountLimit, blockCountLimit);
        const qint64 required = std::clamp(deposit.required, -blockCountLimit, blockCountLimit);
        card.progress = InFlightCard::Blocks{deposit.confirmations, deposit.required};
        card.detail = QString::number(deposit.confirmations) + QStringLiteral(" of ") +
                      QString::number(deposit.required) + QStringLiteral(" confirmations. ") +
                      remainingTimeText(std::max<qint64>(required - confirmations, 0)) +
                      QStringLiteral(" left, then ") + model.amountDisplay().format(arrives) +
                      QStringLiteral(" arrives.");
        card.quiet = stallNote;
    }
    return card;
}

// Gives a withdrawal's card until its payout is in a block. The status decides how many of the
// three steps are done: two when paid, one when pending, none for the statuses left over.
std::optional<InFlightCard> withdrawalCard(const AppModel& model, const Withdrawal& withdrawal,
                                           const std::optional<QString>& stallNote) {
    // A missing count and a count of 0 both keep the card; any other count ends it, whatever the
    // status says.
    if (withdrawal.paymentConfirmations && *withdrawal.paymentConfirmations != 0)
        return std::nullopt;
    if (withdrawal.status == WithdrawalStatus::unknown) return std::nullopt;
    InFlightCard card;
    card.id = withdrawal.txid;
    card.title = QStringLiteral("Withdrawing ") +
                 model.amountDisplay().format(withdrawal.amount.reading()) +
                 QStringLiteral(" to Litecoin");
    if (withdrawal.status == WithdrawalStatus::paid) {
        card.progress = steps({{u"Final on KESTO", true},
                               {u"Paid on Litecoin", true},
                               {u"In a Litecoin block", false}});
        card.detail =
            model.amountDisplay().formatSigned(withdrawal.paid()) +
            QStringLiteral(
                " is on its way; it confirms in the next Litecoin block, usually within a few "
                "minutes. If it's still waiting after half an hour, the bridge speeds it up by "
                "adding a payment with a higher fee that miners take together with it.");
        // Of the three states, only this one waits for a Litecoin block, so the other two leave
        // the note out.
        card.quiet = stallNote;
    } else if (withdrawal.status == WithdrawalStatus::pending) {
        card.progress = steps({{u"Final on KESTO", true},
                               {u"Paid on Litecoin", false},
                               {u"In a Litecoin block", false}});
        card.detail = QStringLiteral("The bridge pays it within seconds.");
    } else {
        card.progress = steps({{u"Final on KESTO", false},
                               {u"Paid on Litecoin", false},
                               {u"In a Litecoin block", false}});
        card.detail = QStringLiteral("Waiting for it to be final on KESTO, a few seconds.");
    }
    return card;
}

// Gives a card to a Litecoin payment that no other card covers. The set of deposit ids must be
// complete before the first call, or a move the bridge already lists would appear twice.
std::optional<InFlightCard> paymentCard(const AppModel& model, const Outgoing& payment,
                                        const QSet<QString>& depositTxids,
                                        const std::optional<QString>& stallNote) {
    switch (payment.network) {
        case Network::kesto:
            // Final within seconds.
            return std::nullopt;
        case Network::litecoin:
            break;
    }
    InFlightCard card;
    card.id = payment.txid;
    const QString amount = model.amountDisplay().format(payment.amount);
    switch (payment.kind) {
        case PaymentKind::send:
            card.title = QStringLiteral("Sending ") + amount + QStringLiteral(" on Litecoin");
            break;
        case PaymentKind::moveIn:
            // A move the bridge has seen has its deposit's card.
            if (depositTxids.contains(payment.txid)) return std::nullopt;
            card.title = QStringLiteral("Moving ") + amount + QStringLiteral(" to KESTO");
            break;
        case PaymentKind::withdraw:
            // A withdrawal has its own card.
            return std::nullopt;
        case PaymentKind::sweep:
            card.title = QStringLiteral("Sweeping ") + amount + QStringLiteral(" into your wallet");
            break;
    }
    card.progress = steps({{u"Sent", true}, {u"In a Litecoin block", false}});
    card.detail = QStringLiteral(
        "Waiting for a Litecoin block, usually within a few minutes. Litecoin doesn't replace a "
        "payment with a higher fee, so it can't be sped up; it confirms once a miner takes it.");
    // Without change the sentence is left out, so the card never promises an amount of zero.
    if (!payment.change.isZero()) {
        card.detail += u' ' + model.amountDisplay().format(payment.change) +
                       QStringLiteral(" change comes back when it confirms.");
    }
    card.quiet = stallNote;
    return card;
}

}  // namespace

// Reads everything from the model at one moment, so all cards share the same fee, note and `now`.
std::vector<InFlightCard> inFlightCards(const AppModel& model, const QDateTime& now) {
    const std::optional<QString> stallNote =
        blockStallNote(model.status(), now, model.litecoinHeightUnchanged());
    const Litoshis fee = estimatedCreditFee(model.info());

    std::vector<InFlightCard> cards;
    QSet<QString> depositTxids;
    for (const DepositEntry& deposit : model.deposits()) {
        // Recorded before the status check on purpose: a credited or refunded deposit has no card,
        // but its id must still suppress the matching payment. Otherwise a finished move would
        // come back as "Moving" for as long as the model tracks that payment.
        depositTxids.insert(deposit.txid);
        if (deposit.status == DepositStatus::credited ||
            deposit.status == DepositStatus::refunded) {
            continue;
        }
        cards.push_back(depositCard(model, deposit, fee, stallNote));
    }
    for (const Withdrawal& withdrawal : model.withdrawals()) {
        if (auto card = withdrawalCard(model, withdrawal, stallNote))
            cards.push_back(std::move(*card));
    }
    // Has to come after the deposit loop, which fills the set of ids.
    for (const Outgoing& payment : model.outgoing()) {
        if (auto card = paymentCard(model, payment, depositTxids, stallNote)) {
            cards.push_back(std::move(*card));
        }
    }
    return cards;
}

// Works in whole half-minutes, five to a block, to keep 2.5 minutes exact in integers. Below an
// hour it rounds to minutes, above that to half hours.
QString remainingTimeText(qint64 blocks) {
    const qint64 n = std::clamp<qint64>(blocks, 1, blockCountLimit);
    const qint64 halfMinutes = 5 * n;
    // Rounds half a minute up: 1 block is 5 half-minutes and gives 3 minutes, 3 blocks are 15 and
    // give 8.
    const qint64 minutes = (halfMinutes + 1) / 2;
    if (halfMinutes <= 118)
        return QStringLiteral("About ") + QString::number(minutes) + QStringLiteral(" minutes");
    // Rounds to the nearest half hour, a quarter going up. The minutes text ends at 23 blocks, 58
    // minutes, so this starts at 24 blocks with 60 minutes and 2 half hours. 29 blocks, 73
    // minutes, still read "About an hour"; 30 blocks, 75 minutes, give 3 half hours, "About 1.5
    // hours".
    const qint64 halfHours = (minutes + 15) / 30;
    if (halfHours == 2) return QStringLiteral("About an hour");
    const double hours = static_cast<double>(halfHours) / 2;
    // An even number of half hours is a whole number and gets no decimal, so 4 reads "2" and not
    // "2.0". The locale chooses the decimal sign.
    return QStringLiteral("About ") + QLocale().toString(hours, 'f', halfHours % 2 == 0 ? 0 : 1) +
           QStringLiteral(" hours");
}

std::optional<QString> blockStallNote(const std::optional<BridgeStatus>& status,
                                      const QDateTime& now,
                                      std::chrono::milliseconds heightUnchanged) {
    // A block time below 1 counts as no time at all; taken literally, it would make the block look
    // decades old.
    if (!status || !status->litecoinBlockTime || *status->litecoinBlockTime < 1)
        return std::nullopt;
    const qint64 blockTime = *status->litecoinBlockTime;
    const qint64 nowMilliseconds = now.toMSecsSinceEpoch();
    // A block time in the future is no stall; checked first so that the product can't overflow.
    if (blockTime > nowMilliseconds / 1000) return std::nullopt;
    // The block's age by the wall clock, but no more than the program has seen its height stand
    // still: by the wall clock alone, a clock set ahead would raise it while blocks still come.
    const qint64 age =
        std::min<qint64>((nowMilliseconds - blockTime * 1000) / 1000,
                         std::chrono::duration_cast<std::chrono::seconds>(heightUnchanged).count());
    // 900 seconds are 15 minutes, and the minutes shown are cut, not rounded. A block 3600 seconds
    // old by the clock, with its height seen unchanged for 1000 seconds, gives an age of 1000 and
    // the text "16 minutes".
    if (age < 900) return std::nullopt;
    return QStringLiteral("Litecoin hasn't found a block for ") + QString::number(age / 60) +
           QStringLiteral(
               " minutes. Blocks average 2.5 minutes but come at random; this continues when the "
               "next one arrives.");
}

}  // namespace kesto
