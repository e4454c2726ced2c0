/*
 * Works out the state of a deposit from the two chain indexes each time it is asked for, and
 * stores no status. depositor derives and remembers a user's addresses and scripts; judge walks
 * the Litecoin payments to the deposit script and looks for each one's mark on KESTO; credit_due
 * pays what judge finds due, and totals adds up what it finds paid. mutex_ guards the map of
 * depositors.
 */
#include "deposits.h"

#include "amounts.h"
#include "bridge_rules.h"
#include "wallet_core.h"

namespace localbridge {

Deposits::Deposits(nlohmann::json signers, BridgeState& state, Chain& litecoin, Chain& kesto)
    : signers_(std::move(signers)), state_(state), litecoin_(litecoin), kesto_(kesto) {
    // Loads the users on record, so that credit_due and totals cover them before they ask for
    // anything again.
    for (const std::string& address : state_.depositors()) depositor(address);
}

// The lock is held from lookup to insert, so two requests for one new address derive it once. If
// the wallet core throws, nothing has been recorded yet. The returned reference outlasts the lock
// because a std::map doesn't move its entries, and none is erased or changed here.
const Deposits::Depositor& Deposits::depositor(const std::string& user_address) {
    std::lock_guard lock(mutex_);
    if (const auto known = depositors_.find(user_address); known != depositors_.end())
        return known->second;
    Depositor made;
    made.address = user_address;
    made.script = script_of_address(user_address);
    made.deposit_address = wallet_core(
        {{"op", "depositAddress"}, {"address", user_address}, {"signers", signers_}})["address"];
    made.deposit_script = script_of_address(made.deposit_address);
    state_.add_depositor(user_address);
    return depositors_.emplace(user_address, std::move(made)).first->second;
}

std::string Deposits::address_for(const std::string& user_address) {
    return depositor(user_address).deposit_address;
}

std::vector<Deposit> Deposits::judge(const Depositor& depositor, std::uint64_t& circulating) const {
    std::vector<Deposit> deposits;
    for (const SeenTx& seen : litecoin_.index().paying(depositor.deposit_script)) {
        for (std::uint32_t vout = 0; vout < seen.tx.outputs.size(); ++vout) {
            const TxOutput& output = seen.tx.outputs[vout];
            if (output.script != depositor.deposit_script) continue;
            Deposit deposit;
            deposit.outpoint = {seen.tx.txid, vout};
            deposit.amount = output.value;
            deposit.confirmations = seen.confirmations;
            deposit.required = rules::confirmations_for(output.value);
            deposit.depositor_script = depositor.script;
            // The size checks come before the confirmations, so such a deposit shows as held while
            // still in the mempool. A max_deposit of 0 means no upper limit.
            if (output.value < rules::min_deposit) {
                deposit.status = "held";
                deposit.reason = "This deposit is below the smallest deposit of " +
                                 ltc_text(rules::min_deposit) + " LTC; it is held for a refund.";
            } else if (rules::max_deposit != 0 && output.value > rules::max_deposit) {
                deposit.status = "held";
                deposit.reason = "During the beta the bridge credits deposits of at most " +
                                 ltc_text(rules::max_deposit) +
                                 " LTC; this one is held for a refund.";
            } else if (deposit.confirmations < deposit.required) {
                deposit.status = "confirming";
            } else {
                deposit.credited = output.value - rules::vm_fee;
                const auto credits =
                    kesto_.index().paying(credit_mark(deposit.outpoint.txid, vout));
                if (!credits.empty()) {
                    deposit.credit_txid = credits.front().tx.txid;
                    deposit.status = credits.front().confirmations > 0 ? "credited" : "crediting";
                } else if (circulating + *deposit.credited <= rules::max_circulating) {
                    deposit.status = "crediting";
                    // Takes the room for the deposits judged after this one. With a limit of 100
                    // and 90 out, a credit of 6 fits (96), one of 7 then waits (103), and a later
                    // one of 3 still fits (99).
                    circulating += *deposit.credited;
                } else {
                    deposit.status = "waiting_for_capacity";
                }
            }
            deposits.push_back(std::move(deposit));
        }
    }
    return deposits;
}

std::vector<Deposit> Deposits::of(const std::string& user_address, std::uint64_t circulating) {
    return judge(depositor(user_address), circulating);
}

std::vector<std::string> Deposits::credit_due(std::uint64_t circulating) {
    std::vector<Depositor> all;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [address, depositor] : depositors_) all.push_back(depositor);
    }
    std::vector<std::string> credits;
    // One `circulating` runs through the whole loop, so all depositors draw on the same room.
    for (const Depositor& depositor : all) {
        for (const Deposit& deposit : judge(depositor, circulating)) {
            // A credit that was sent but is unconfirmed is "crediting" too; its txid tells the two
            // apart and keeps it from being paid again.
            if (deposit.status != "crediting" || deposit.credit_txid) continue;
            try {
                credits.push_back(
                    kesto_.pay({{deposit.depositor_script, *deposit.credited},
                                {credit_mark(deposit.outpoint.txid, deposit.outpoint.vout), 0}}));
            } catch (const RpcError&) {
                // The bridge's KESTO wallet can't pay now; the next round tries again.
                return credits;
            }
        }
    }
    return credits;
}

Deposits::Totals Deposits::totals() const {
    std::vector<Depositor> all;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [address, depositor] : depositors_) all.push_back(depositor);
    }
    Totals totals;
    // The starting value doesn't affect the sums: judge sets credit_txid from the mark before it
    // looks at the room.
    std::uint64_t circulating = 0;
    for (const Depositor& depositor : all) {
        for (const Deposit& deposit : judge(depositor, circulating)) {
            if (!deposit.credit_txid) continue;
            totals.deposited += deposit.amount;
            totals.credited += *deposit.credited;
        }
    }
    return totals;
}

}  // namespace localbridge
