#pragma once

#include <string_view>

#include "lib/records.h"
#include "session/store.h"
#include "util/result.h"

namespace dwc::session {

// The failure of every lookup of a session that is not (or no longer) in the store.
inline constexpr std::string_view session_gone_error =
    "the imported wallet was closed or timed out; open it again";

// Returns: a copy of the versions of the session named `id` (byte for byte), whose last use
//          becomes now; or session_gone_error.
kesto::Result<Versions> session_versions(SessionStore& store, std::string_view id);

// Removes the sessions named `id` and wipes their keys.
// Returns: whether one was removed; an expired session counts as gone already.
bool close(SessionStore& store, std::string_view id);

}  // namespace dwc::session
