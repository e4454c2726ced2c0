#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/messages.h"
#include "lib/transaction.h"

// The failure texts of sweeps and of their Taproot keys, beside those of lib/messages.h that
// sweeps share with payments.
namespace dwc::sweep::message {

using dwc::message::amount_too_large;
using dwc::message::fee_too_high;
using dwc::message::invalid_private_key;
using dwc::message::listed_twice;

inline constexpr std::string_view nothing_to_sweep = "there is nothing to sweep";
std::string no_such_key(std::string_view txid, std::uint32_t vout, std::uint64_t key_index);
std::string not_paid_to_key(std::string_view txid, std::uint32_t vout, std::uint64_t key);
std::string too_little(std::uint64_t total_in, std::uint64_t fee);
std::string fee_over_half(std::uint64_t fee, std::uint64_t total_in);
// The sweep's transaction would be larger than a node relays.
std::string too_many_to_sweep(std::uint64_t coins, std::uint64_t vsize);
std::string needs_key(std::uint64_t key_index);
std::string does_not_own(std::uint64_t key_index, const OutPoint& coin);

inline constexpr std::string_view not_x_only = "not an x-only public key";
inline constexpr std::string_view invalid_tweak = "invalid Taproot tweak";
inline constexpr std::string_view invalid_output_key = "invalid Taproot output key";
inline constexpr std::string_view invalid_tweaked_key = "invalid tweaked key";
inline constexpr std::string_view signing_failed = "Schnorr signing failed";

}  // namespace dwc::sweep::message
