/*
 * Finds withdrawals among the KESTO payments to the reserve and pays them out on Litecoin. Both
 * the status answers and the payout round build each withdrawal afresh from the two chains'
 * indexes, and a payout is recognised by the mark in its output. Only the decoded destinations are
 * kept in memory, under the mutex, so losing them costs no more than reading the transactions
 * again.
 */
#include "withdrawals.h"

#include <algorithm>

#include "amounts.h"
#include "bridge_rules.h"
#include "wallet_core.h"

namespace localbridge {

bool Withdrawals::Withdrawal::payable() const {
    return amount >= rules::min_peg_out;
}

// The lock is let go during the node and wallet core calls, so two threads may decode the same
// transaction; emplace then keeps the first entry. "No destination" is remembered too, but an
// exception from the node call leaves nothing cached, and the next call asks again.
std::optional<std::string> Withdrawals::destination_of(const std::string& txid) const {
    {
        std::lock_guard lock(mutex_);
        if (const auto known = destinations_.find(txid); known != destinations_.end())
            return known->second;
    }
    std::optional<std::string> destination;
    const auto hex = kesto_.node().call("getrawtransaction", {txid, false}).get<std::string>();
    try {
        const auto decoded = wallet_core({{"op", "decodeTx"}, {"hex", hex}});
        for (const auto& output : decoded.at("outputs")) {
            const auto to = output.value("withdrawalTo", nlohmann::json());
            // The first output with an instruction decides; later ones are not looked at.
            if (!to.is_string()) continue;
            destination = script_of_address(to.get<std::string>());
            break;
        }
    } catch (const WalletCoreError&) {
        // Not a transaction or an instruction that the wallet core reads: no withdrawal.
    }
    std::lock_guard lock(mutex_);
    destinations_.emplace(txid, destination);
    return destination;
}

// Several outputs to the reserve count as one withdrawal of their sum. The checks on the outputs
// come first because destination_of may have to ask the node.
std::optional<Withdrawals::Withdrawal> Withdrawals::withdrawal(const SeenTx& seen) const {
    std::uint64_t amount = 0;
    for (const TxOutput& output : seen.tx.outputs)
        if (output.script == reserve_script_) amount += output.value;
    const bool has_data =
        std::any_of(seen.tx.outputs.begin(), seen.tx.outputs.end(),
                    [](const TxOutput& output) { return output.script.starts_with("6a"); });
    // A coinbase (no inputs) is never a withdrawal.
    if (amount == 0 || seen.tx.inputs.empty() || !has_data) return std::nullopt;
    const auto destination = destination_of(seen.tx.txid);
    if (!destination) return std::nullopt;
    Withdrawal found{seen.tx.txid, seen.confirmations, amount, *destination, std::nullopt};
    const auto payouts = litecoin_.index().paying(payout_mark(seen.tx.txid));
    if (!payouts.empty()) found.payout = payouts.front();
    return found;
}

std::vector<Withdrawals::Withdrawal> Withdrawals::all() const {
    std::vector<Withdrawal> found;
    for (const SeenTx& seen : kesto_.index().paying(reserve_script_))
        if (auto withdrawal = this->withdrawal(seen)) found.push_back(std::move(*withdrawal));
    return found;
}

nlohmann::json Withdrawals::status(const std::string& txid) const {
    const auto seen = kesto_.index().find(txid);
    // A bridge acts on KESTO blocks: until its transaction is in one, a withdrawal is not yet
    // one the bridge has seen, and the wallet keeps showing it as being sent.
    if (!seen || seen->confirmations < 1) return {{"status", "unknown"}};
    const auto withdrawal = this->withdrawal(*seen);
    if (!withdrawal) return {{"status", "unknown"}};
    if (!withdrawal->payable()) return {{"status", "held"}};
    // The amounts are unsigned, so this relies on the minimum that payable() checks being no lower
    // than the fee.
    nlohmann::json answer = {
        {"pays", ltc_text(static_cast<std::int64_t>(withdrawal->amount - rules::payout_fee))}};
    if (withdrawal->payout) {
        answer["status"] = "paid";
        answer["paymentTxid"] = withdrawal->payout->tx.txid;
        answer["paymentConfirmations"] = withdrawal->payout->confirmations;
    } else {
        answer["status"] = "pending";
    }
    return answer;
}

std::vector<std::string> Withdrawals::pay_due() {
    std::vector<std::string> payouts;
    for (const Withdrawal& withdrawal : all()) {
        if (withdrawal.payout || !withdrawal.payable() ||
            withdrawal.confirmations < rules::withdrawal_confirmations)
            continue;
        try {
            // The mark goes out in the same transaction as the payment, with value 0, so a payment
            // can't exist without the record that stops a second one.
            payouts.push_back(litecoin_.pay(
                {{withdrawal.destination_script, withdrawal.amount - rules::payout_fee},
                 {payout_mark(withdrawal.txid), 0}}));
        } catch (const RpcError&) {
            // The bridge's Litecoin wallet can't pay now; the next round tries again.
            break;
        }
    }
    return payouts;
}

// Received includes withdrawals still held or pending, so the difference between the totals is
// more than the fees.
Withdrawals::Totals Withdrawals::totals() const {
    Totals totals;
    for (const Withdrawal& withdrawal : all()) {
        totals.received += withdrawal.amount;
        if (withdrawal.payout) totals.paid_out += withdrawal.amount - rules::payout_fee;
    }
    return totals;
}

}  // namespace localbridge
