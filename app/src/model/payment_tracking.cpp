#include <QHash>
#include <QSet>

#include <algorithm>

#include "model/app_model.h"
#include "model/bridge_loops.h"
#include "model/model_messages.h"
#include "model/request_attempt.h"
#include "services/bridge/api.h"
#include "services/notifications.h"

namespace kesto {
namespace {

constexpr WithdrawalStatus paid = WithdrawalStatus::paid;

// How long a broadcast payment may stay unlisted by its network's history.
constexpr qint64 unlistedLimitMs = 3'600'000;

}  // namespace

void BridgeLoops::reconcileOutgoing(Network network, const std::vector<HistoryEntry>& history) {
    // The confirmations of the first listing of each of the network's own records, and on
    // KESTO of each withdrawal still "sending"; the history is far longer than the records,
    // so only their txids are looked up.
    QHash<QString, std::optional<qint64>> listed;
    for (const Outgoing& record : model_.outgoing()) {
        if (record.network == network) listed.insert(record.txid, std::nullopt);
    }
    if (network == Network::kesto) {
        for (const Withdrawal& record : model_.withdrawals()) {
            if (record.status == WithdrawalStatus::sending) {
                listed.insert(record.txid, std::nullopt);
            }
        }
    }
    if (listed.isEmpty()) return;
    for (const HistoryEntry& entry : history) {
        const auto found = listed.find(entry.txid);
        if (found != listed.end() && !*found) *found = entry.confirmations;
    }

    const QDateTime moment = model_.now();
    std::vector<Outgoing> kept;
    std::vector<QString> unlisted;
    kept.reserve(model_.outgoing().size());
    for (const Outgoing& record : model_.outgoing()) {
        if (record.network == network) {
            const std::optional<qint64> confirmations = listed.value(record.txid);
            if (confirmations) {
                if (*confirmations >= 1) continue;
            } else if (ages_.msecsSince(record.txid, record.time, moment) > unlistedLimitMs) {
                unlisted.push_back(record.txid);
                continue;
            }
        }
        kept.push_back(record);
    }
    if (kept.size() != model_.outgoing().size()) {
        model_.setOutgoing(std::move(kept));
        model_.outgoing_.save();
    }
    if (network == Network::kesto) settleSendingWithdrawals(listed, unlisted, moment);
    forgetDroppedRecords();
}

// A withdrawal whose transaction never reached its chain would stay "sending" for ever: the
// bridge answers "unknown" for it, which never replaces "sending". "unknown" ends its card,
// once its outgoing record is dropped as unlisted, or, when it has none (the program ended
// between the two records while they were still written one after the other), once its hour
// has passed without a KESTO history showing it. The bridge's next word for it still replaces
// "unknown".
void BridgeLoops::settleSendingWithdrawals(const QHash<QString, std::optional<qint64>>& listed,
                                           const std::vector<QString>& unlisted,
                                           const QDateTime& moment) {
    QSet<QString> recorded;
    for (const Outgoing& record : model_.outgoing()) recorded.insert(record.txid);
    std::vector<Withdrawal> updated = model_.withdrawals();
    bool changed = false;
    for (Withdrawal& record : updated) {
        if (record.status != WithdrawalStatus::sending) continue;
        // Once shown, it reached the chain: a history that no longer lists it proves nothing.
        if (listed.value(record.txid)) shownOnKesto_.insert(record.txid);
        const bool droppedUnlisted =
            std::find(unlisted.begin(), unlisted.end(), record.txid) != unlisted.end();
        const bool lostUnrecorded =
            !recorded.contains(record.txid) && !shownOnKesto_.contains(record.txid) &&
            ages_.msecsSince(record.txid, record.time, moment) > unlistedLimitMs;
        if (droppedUnlisted || lostUnrecorded) {
            record.status = WithdrawalState(QStringLiteral("unknown"));
            changed = true;
        }
    }
    if (!changed) return;
    model_.setWithdrawals(std::move(updated));
    model_.withdrawals_.save();
}

void BridgeLoops::forgetDroppedRecords() {
    QSet<QString> held;
    for (const Outgoing& record : model_.outgoing()) held.insert(record.txid);
    for (const Withdrawal& record : model_.withdrawals()) held.insert(record.txid);
    ages_.keepOnly(held);
    shownOnKesto_.removeIf([&](const QString& txid) { return !held.contains(txid); });
}

void BridgeLoops::processDeposits() {
    AppModel::DepositStatuses current;
    current.reserve(static_cast<qsizetype>(model_.deposits().size()));
    for (const DepositEntry& deposit : model_.deposits()) {
        const QString key = deposit.id();
        if (!current.contains(key)) current.insert(key, deposit.status);
    }

    if (model_.knownDepositStatus()) {
        for (const DepositEntry& deposit : model_.deposits()) {
            if (deposit.status != DepositStatus::credited) continue;
            if (model_.knownDepositStatus()->value(deposit.id()) == DepositStatus::credited) {
                continue;
            }
            postNotification(model_message::depositCreditedTitle(),
                             model_message::depositCreditedBody(model_.amountDisplay().formatSigned(
                                 deposit.credited.value_or(deposit.amount))));
        }
    }
    model_.setKnownDepositStatus(std::move(current));
}

QCoro::Task<> BridgeLoops::pollWithdrawals() {
    const PassScope pass = model_.scope();
    const std::vector<Withdrawal> records = model_.withdrawals();
    for (const Withdrawal& record : records) {
        if (record.status == paid && record.paymentConfirmations.value_or(0) != 0) continue;
        RequestAttempt<PegOutStatus> polled = co_await attempt(
            model_.api().request<PegOutStatus>(QStringLiteral("api/pegout/") + record.txid));
        if (!pass.current()) co_return;
        if (!polled.answer) continue;
        const PegOutStatus& answer = *polled.answer;

        // A withdrawal recorded meanwhile moves the others down: the answer belongs to the
        // record of that txid wherever it stands now.
        const auto stored =
            std::find_if(model_.withdrawals().begin(), model_.withdrawals().end(),
                         [&](const Withdrawal& held) { return held.txid == record.txid; });
        if (stored == model_.withdrawals().end()) continue;
        Withdrawal updated = *stored;
        const bool wasPaid = updated.status == paid;
        updated.status = answer.status == WithdrawalStatus::unknown &&
                                 updated.status == WithdrawalStatus::sending
                             ? WithdrawalState(QString(Withdrawal::sending))
                             : answer.status;
        updated.pays = answer.pays;
        updated.paymentTxid = answer.paymentTxid;
        updated.paymentConfirmations = answer.paymentConfirmations;
        // An answer that changes nothing is not written, so an idle pass redraws nothing.
        if (updated != *stored) {
            std::vector<Withdrawal> list = model_.withdrawals();
            list[static_cast<std::size_t>(stored - model_.withdrawals().begin())] = updated;
            model_.setWithdrawals(std::move(list));
        }

        if (updated.status == paid && !wasPaid) {
            postNotification(
                model_message::withdrawalPaidTitle(),
                model_message::withdrawalPaidBody(
                    model_.amountDisplay().formatSigned(updated.paid()), updated.to.left(8)));
        }
    }
    model_.withdrawals_.save();
}

}  // namespace kesto
