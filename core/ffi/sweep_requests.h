#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/util/result.h"
#include "ffi/answer.h"
#include "ffi/request.h"
#include "lib/destination.h"
#include "lib/versions.h"
#include "session/session.h"
#include "sweep/sweep.h"
#include "sweep/sweep_key.h"

// The steps of the kinds that sweep keys given in the request (addressesForKey, planSweep,
// buildSweep).  Each takes its request with the defaults already filled in and returns the
// answer object or the failure message.
namespace dwc {

// The request's keys as sweep keys, in order.  Returns: the keys, or the first key's failure of
// key_from_hex (the keys already made are wiped).
kesto::Result<SweepKeys> parse_sweep_keys(const std::vector<ImportedKey>& keys);

// Decodes the destination address under the versions, then plans the sweep to its script.
// Returns: the plan, or the failures of decode_address and sweep::plan_sweep.
kesto::Result<SweepPlan> plan_sweep_request(const std::vector<SweepInput>& inputs,
                                            const SweepKeys& keys, const RawTxs& raw_txs,
                                            std::string_view to_address, std::uint64_t fee_rate,
                                            const Versions& versions);

// True when the reviewed unsigned hex is not exactly the plan's: another length or any other
// byte, letter case included.
bool unsigned_hex_differs(std::string_view plan_hex, std::string reviewed_hex);

// {"address", "script"} of one of a key's destinations.
Answer key_address_json(const Destination& destination, const Versions& versions);

// The answer of a plan: "fee", "inputs" (address, keyIndex, kind, txid, value, vout each),
// "outputs" (planned-output objects), "totalIn", "unsignedHex", "vsize".
Answer sweep_plan_answer(const SweepPlan& plan, const Versions& versions);
// The same for a session's sweep, under the session's versions, each input naming its key by
// "keyRef" (its index in the session's key table) instead of "keyIndex".
Answer sweep_plan_answer(const session::SessionSweep& sweep);

kesto::Result<Answer> handle_addresses_for_key(requests::AddressesForKey request,
                                               const Versions& versions);
kesto::Result<Answer> handle_plan_sweep(requests::PlanSweep request, const Versions& versions,
                                        std::uint64_t fee_rate);
kesto::Result<Answer> handle_build_sweep(requests::BuildSweep request, const Versions& versions,
                                         std::uint64_t fee_rate);

}  // namespace dwc
