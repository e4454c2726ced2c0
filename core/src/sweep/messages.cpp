/*
 * Builds the sentences with which a sweep is refused. Coins, amounts and large counts go through
 * shared formatters, while key indexes are written as plain decimals, zero-based as the caller
 * gave them.
 */
#include "sweep/messages.h"

#include "common/encoding/decimal.h"
#include "lib/amount.h"
#include "lib/policy.h"

namespace dwc::sweep::message {

std::string no_such_key(std::string_view txid, std::uint32_t vout, std::uint64_t key_index) {
    return "coin " + dwc::message::coin(txid, vout) + " names key " + kesto::decimal(key_index) +
           ", which there isn't";
}

std::string not_paid_to_key(std::string_view txid, std::uint32_t vout, std::uint64_t key) {
    return "output " + dwc::message::coin(txid, vout) + " is not paid to key " +
           kesto::decimal(key);
}

std::string too_little(std::uint64_t total_in, std::uint64_t fee) {
    return "the coins found, " + format_ltc(total_in) +
           " LTC, are too little to sweep: the fee would be " + format_ltc(fee) + " LTC";
}

// The fee comes first here but second in too_little; both are std::uint64_t, so the compiler does
// not notice swapped arguments.
std::string fee_over_half(std::uint64_t fee, std::uint64_t total_in) {
    return "the fee would be " + format_ltc(fee) + " LTC, more than half of the " +
           format_ltc(total_in) + " LTC swept; refusing to sign";
}

std::string too_many_to_sweep(std::uint64_t coins, std::uint64_t vsize) {
    // The limit is read from the same policy constant that plan_sweep checks, so text and check
    // cannot drift apart.
    return "a sweep of " + group_thousands(coins) + " coins needs " + group_thousands(vsize) +
           " virtual bytes, more than the " + group_thousands(policy::max_standard_vsize) +
           " one transaction can hold";
}

std::string needs_key(std::uint64_t key_index) {
    return "the sweep needs key " + kesto::decimal(key_index);
}

// Signing has only the transaction's outpoint, hence the conversion of the txid to hex here.
std::string does_not_own(std::uint64_t key_index, const OutPoint& coin) {
    return "key " + kesto::decimal(key_index) + " does not own coin " +
           dwc::message::coin(coin.txid.hex(), coin.vout);
}

}  // namespace dwc::sweep::message
