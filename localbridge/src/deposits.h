#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_state.h"
#include "chain.h"

namespace localbridge {

// One payment to a user's deposit address and how far the bridge has got with it.
struct Deposit {
    OutPoint outpoint;
    std::uint64_t amount = 0;
    std::int64_t confirmations = 0;
    std::int64_t required = 0;
    // "confirming", "crediting", "credited", "held" or "waiting_for_capacity"
    std::string status;
    std::optional<std::string> reason;  // why it is held
    std::optional<std::uint64_t> credited;
    std::optional<std::string> credit_txid;
    std::string depositor_script;  // where the credit goes on KESTO
};

// Deposits on Litecoin and their credits on KESTO.  Every deposit address is the wallet
// core's, derived from the user's address and the bridge's signers; a credit carries the
// mark of its deposit, so the chains alone say which deposits were credited.
class Deposits {
  public:
    Deposits(nlohmann::json signers, BridgeState& state, Chain& litecoin, Chain& kesto);

    // The deposit address (wallet form) of a user's address, which the bridge watches from
    // then on.  Throws WalletCoreError for an address the core refuses.
    std::string address_for(const std::string& user_address);

    // The deposits to a user's deposit address, oldest first, judged with `circulating`
    // litoshis already out on KESTO.
    std::vector<Deposit> of(const std::string& user_address, std::uint64_t circulating);

    // Pays the credit of every deposit that is due while the room under the circulating
    // limit lasts.  Gives the credits' txids.
    std::vector<std::string> credit_due(std::uint64_t circulating);

    struct Totals {
        std::uint64_t deposited = 0;  // deposits whose credit was sent
        std::uint64_t credited = 0;   // what those credits paid
    };
    Totals totals() const;

  private:
    struct Depositor {
        std::string address;
        std::string script;
        std::string deposit_address;
        std::string deposit_script;
    };

    const Depositor& depositor(const std::string& user_address);
    std::vector<Deposit> judge(const Depositor& depositor, std::uint64_t& circulating) const;

    nlohmann::json signers_;
    BridgeState& state_;
    Chain& litecoin_;
    Chain& kesto_;
    mutable std::mutex mutex_;
    std::map<std::string, Depositor> depositors_;  // by user address
};

}  // namespace localbridge
