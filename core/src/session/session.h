#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/util/result.h"
#include "lib/planner.h"
#include "lib/versions.h"
#include "session/messages.h"
#include "session/store.h"
#include "sweep/sweep.h"

namespace dwc::session {

// Returns: a copy of the versions of the session named `id` (byte for byte), whose last use
//          becomes now; or message::session_gone.
kesto::Result<Versions> session_versions(SessionStore& store, std::string_view id);

// A coin of a sweep of an open wallet-file session.
struct SessionInput {
    std::string txid;
    std::uint32_t vout = 0;
    std::uint64_t key_ref = 0;

    friend bool operator==(const SessionInput&, const SessionInput&) = default;
};

// A plan of a session's coins, signed when a reviewed unsigned hex was given and matched.
struct SessionSweep {
    SweepPlan plan;
    std::vector<std::uint64_t> key_refs;  // the keyRef of each key index of the plan
    Versions versions;                    // the session's
    std::optional<SignedTx> signed_tx;
};

/* Plans (and, with a reviewed hex, signs) a sweep of coins of the session named `id` into
 * one address, all under the store's lock, so that the session can neither close nor expire
 * meanwhile.  The session's last use becomes now, even when the sweep then fails.
 *
 * Returns: the plan, whose inputs carry key indexes into the distinct keyRefs in order of
 *          first appearance, with those keyRefs and the session's versions; or
 *          message::session_gone, the failure of decode_address,
 *          "coin {}:{} names key {}, which the wallet doesn't have", the failure of
 *          check_prevouts, "output {}:{} is not paid to key {}", the failures of
 *          sweep::plan_sweep and sweep::sign_sweep, or message::sweep_changed.
 * In:      destination: an address under the session's versions; fee_rate: litoshis per
 *          virtual byte; reviewed_hex: the unsigned hex the user reviewed, compared byte for
 *          byte (so letter case counts).
 */
kesto::Result<SessionSweep> plan_session_sweep(SessionStore& store, std::string_view id,
                                               std::span<const SessionInput> inputs,
                                               const RawTxs& raw_txs, std::string_view destination,
                                               std::uint64_t fee_rate,
                                               std::optional<std::string_view> reviewed_hex);

// Plans again and signs when the plan's unsigned hex is exactly `reviewed_hex`.
// Returns: the signed transaction, or the failures of plan_session_sweep.
kesto::Result<SignedTx> build(SessionStore& store, std::string_view id,
                              std::span<const SessionInput> inputs, const RawTxs& raw_txs,
                              std::string_view destination, std::uint64_t fee_rate,
                              std::string_view reviewed_hex);

// Removes the sessions named `id` and wipes their keys.
// Returns: whether one was removed; an expired session counts as gone already.
bool close(SessionStore& store, std::string_view id);

}  // namespace dwc::session
