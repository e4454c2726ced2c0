#include "model/bridge_terms.h"

#include "model/model_log.h"
#include "services/core_client/wallet_core.h"
#include "services/log_text.h"

namespace kesto {
namespace {

// A fee written "-0" is still no fee; any other minus makes it unreadable.
std::optional<Litoshis> feeOf(const StrictTermFee& fee) {
    if (!fee || fee->isBelowZero()) return std::nullopt;
    return fee->size;
}

// A limit as the wallet core's parseLtc reads it (a call of microseconds); nothing when the
// core refuses the text.
std::optional<Litoshis> limitOf(const QString& text) {
    try {
        return Litoshis(WalletCore::parseLtc(text));
    } catch (const CoreError& refusal) {
        qCDebug(lcModel).noquote()
            << "A limit of the bridge doesn't read:" << loggable(refusal.message());
        return std::nullopt;
    }
}

}  // namespace

DepositTerms DepositTerms::of(const BridgeInfo& info) {
    return {.fee = feeOf(info.vmFee),
            .minimum = limitOf(info.minDeposit),
            .maximum = limitOf(info.maxDeposit)};
}

WithdrawalTerms WithdrawalTerms::of(const BridgeInfo& info) {
    return {.fee = info.payoutFee ? feeOf(*info.payoutFee) : Litoshis(),
            .minimum = limitOf(info.minPegOut)};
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
