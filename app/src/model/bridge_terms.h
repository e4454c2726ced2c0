#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

#include "model/model_messages.h"
#include "services/bridge/bridge_records.h"
#include "services/litoshis.h"

namespace kesto {

// The bridge's fees and limits read strictly: a text that isn't an amount within the supply
// reads as nothing, and is never shown or used as a number the bridge didn't send.
struct DepositTerms {
    std::optional<Litoshis> fee;  // kept when the deposit is credited
    std::optional<Litoshis> minimum;
    std::optional<Litoshis> maximum;  // zero for no limit

    static DepositTerms of(const BridgeInfo& info);
    bool limitsRead() const { return minimum && maximum; }
};

struct WithdrawalTerms {
    std::optional<Litoshis> fee;  // about what Litecoin's fee takes; zero when none is named
    std::optional<Litoshis> minimum;

    static WithdrawalTerms of(const BridgeInfo& info);
};

// The terms shown while the bridge's information hasn't come: a 0.00001 LTC fee to credit a
// deposit, none on a withdrawal's payout, and a 0.001 LTC minimum withdrawal.
inline constexpr Litoshis fallbackCreditFee(1'000);
inline constexpr Litoshis fallbackPayoutFee(0);
inline constexpr Litoshis fallbackMinimumWithdrawal(100'000);

// The fee an estimate of a deposit's credit leaves out: the bridge's, or the fallback while
// it hasn't come or can't be read.
Litoshis estimatedCreditFee(const std::optional<BridgeInfo>& info);
// About what Litecoin's fee takes from a payout: the bridge's estimate, or none.
Litoshis estimatedPayoutFee(const std::optional<BridgeInfo>& info);

// The sentences of terms that can't be used.
using model_message::feeTakesTheAmount;
using model_message::unreadableFee;
using model_message::unreadableLimits;

// The sentence that refuses a payment of `amount` under a `fee` that doesn't read, or that
// takes all of it; nothing when the fee can be used.
std::optional<QString> feeRefusal(const std::optional<Litoshis>& fee, Litoshis amount);

}  // namespace kesto
