#pragma once

#include <cstdint>
#include <vector>

namespace localbridge {

// The bridge's fixed parameters, in litoshis.  Small enough that tests move little money
// and confirm in a few blocks.
namespace rules {

struct Tier {
    std::uint64_t up_to;
    std::int64_t confirmations;
};

inline const std::vector<Tier> confirmation_tiers = {{50'000'000, 1}, {500'000'000, 2}};
constexpr std::int64_t deposit_confirmations = 3;  // above the last tier
constexpr std::int64_t withdrawal_confirmations = 1;
constexpr std::uint64_t vm_fee = 10'000;
constexpr std::uint64_t payout_fee = 2'000;
constexpr std::int64_t ltc_fee_rate = 2;
constexpr std::uint64_t min_deposit = 100'000;
constexpr std::uint64_t max_deposit = 1'000'000'000;
constexpr std::uint64_t min_peg_out = 100'000;
constexpr std::uint64_t max_circulating = 100'000'000'000;
constexpr int signers_required = 2;
static_assert(min_deposit > vm_fee && min_peg_out > payout_fee);
constexpr std::size_t history_limit = 100;

// The confirmations a deposit of this amount needs.
inline std::int64_t confirmations_for(std::uint64_t amount) {
    for (const Tier& tier : confirmation_tiers)
        if (amount <= tier.up_to) return tier.confirmations;
    return deposit_confirmations;
}

}  // namespace rules
}  // namespace localbridge
