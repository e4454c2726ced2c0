#include "model/bridge_terms.h"

namespace kesto {
namespace {

// A fee written "-0" is still no fee; any other minus makes it unreadable.
std::optional<Litoshis> feeOf(QStringView text) {
    const std::optional<SignedAmount> fee = StrictDecimalLtc::readSigned(text);
    if (!fee || (fee->negative && !fee->size.isZero())) return std::nullopt;
    return fee->size;
}

}  // namespace

DepositTerms DepositTerms::of(const BridgeInfo& info) {
    return {.fee = feeOf(info.vmFee),
            .minimum = StrictDecimalLtc::readUnsigned(info.minDeposit),
            .maximum = StrictDecimalLtc::readUnsigned(info.maxDeposit)};
}

WithdrawalTerms WithdrawalTerms::of(const BridgeInfo& info) {
    return {.fee = info.payoutFee ? feeOf(*info.payoutFee) : Litoshis(),
            .minimum = StrictDecimalLtc::readUnsigned(info.minPegOut)};
}

std::optional<QString> feeRefusal(const std::optional<Litoshis>& fee, quint64 amount) {
    if (!fee) return unreadableFee();
    if (!fee->isZero() && fee->count() >= amount) return feeTakesTheAmount();
    return std::nullopt;
}

}  // namespace kesto
