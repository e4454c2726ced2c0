#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sweep/messages.h"

// The failure texts of wallet-file sessions and their sweeps, beside those of
// sweep/messages.h that session sweeps share with sweeps of imported keys.
namespace dwc::session::message {

using sweep::message::not_paid_to_key;

// Every lookup of a session that is not (or no longer) in the store.
inline constexpr std::string_view session_gone =
    "the imported wallet was closed or timed out; open it again";
// A build whose new plan is not the one the user reviewed.
inline constexpr std::string_view sweep_changed =
    "the sweep changed since it was reviewed; nothing was signed";
std::string names_missing_key(std::string_view txid, std::uint32_t vout, std::uint64_t key_ref);

}  // namespace dwc::session::message
