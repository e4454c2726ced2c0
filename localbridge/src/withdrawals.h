#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chain.h"

namespace localbridge {

// Withdrawals: KESTO payments to the reserve that carry a withdrawal instruction, paid out
// on Litecoin less the payout fee.  A payout carries the mark of its withdrawal, so the
// chains alone say which withdrawals were paid.
class Withdrawals {
  public:
    Withdrawals(std::string reserve_script, Chain& kesto, Chain& litecoin)
        : reserve_script_(std::move(reserve_script)), kesto_(kesto), litecoin_(litecoin) {}

    // The answer of "api/pegout/" + txid: "unknown" until the KESTO transaction is in a block,
    // then "held" (below the minimum), "pending" (not paid out yet) or "paid".
    nlohmann::json status(const std::string& txid) const;

    // Pays out every withdrawal that has its confirmations.  Gives the payouts' txids.
    std::vector<std::string> pay_due();

    struct Totals {
        std::uint64_t received = 0;  // paid to the reserve with an instruction
        std::uint64_t paid_out = 0;  // what the payouts sent on Litecoin
    };
    Totals totals() const;

  private:
    struct Withdrawal {
        std::string txid;
        std::int64_t confirmations = 0;
        std::uint64_t amount = 0;
        std::string destination_script;
        std::optional<SeenTx> payout;
        bool payable() const;
    };

    std::optional<Withdrawal> withdrawal(const SeenTx& seen) const;
    std::optional<std::string> destination_of(const std::string& txid) const;
    std::vector<Withdrawal> all() const;

    std::string reserve_script_;
    Chain& kesto_;
    Chain& litecoin_;
    mutable std::mutex mutex_;
    // The instruction's destination script by KESTO txid, read once per transaction.
    mutable std::map<std::string, std::optional<std::string>> destinations_;
};

}  // namespace localbridge
