#include "model/bridge_terms.h"

namespace kesto {
namespace {

// A fee written "-0" is still no fee; any other minus makes it unreadable.
std::optional<Litoshis> feeOf(const StrictTermFee& fee) {
    if (!fee || fee->isBelowZero()) return std::nullopt;
    return fee->size;
}

}  // namespace

// The limits come read by StrictDecimalLtc as the bridge's answer is decoded, not by the core's
// parseLtc: an exact reader on the main thread, with no blocking core call on every poll.
DepositTerms DepositTerms::of(const BridgeInfo& info) {
    return {.fee = feeOf(info.vmFee), .minimum = info.minDeposit, .maximum = info.maxDeposit};
}

WithdrawalTerms WithdrawalTerms::of(const BridgeInfo& info) {
    return {.fee = info.payoutFee ? feeOf(*info.payoutFee) : Litoshis(), .minimum = info.minPegOut};
}

Litoshis estimatedCreditFee(const std::optional<BridgeInfo>& info) {
    if (!info) return fallbackCreditFee;
    return DepositTerms::of(*info).fee.value_or(fallbackCreditFee);
}

Litoshis estimatedPayoutFee(const std::optional<BridgeInfo>& info) {
    if (!info) return fallbackPayoutFee;
    return WithdrawalTerms::of(*info).fee.value_or(fallbackPayoutFee);
}

std::optional<QString> feeRefusal(const std::optional<Litoshis>& fee, Litoshis amount) {
    if (!fee) return unreadableFee();
    if (!fee->isZero() && *fee >= amount) return feeTakesTheAmount();
    return std::nullopt;
}

}  // namespace kesto
