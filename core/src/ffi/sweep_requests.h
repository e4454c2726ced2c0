#pragma once

#include <cstdint>

#include "ffi/answer.h"
#include "ffi/request.h"
#include "lib/records.h"
#include "util/result.h"

// The steps of the kinds that sweep keys given in the request (addressesForKey, planSweep,
// buildSweep).  Each takes its request with the defaults already filled in and returns the
// answer object or the failure message.
namespace dwc {

kesto::Result<Answer> handle_addresses_for_key(requests::AddressesForKey request,
                                               const Versions& versions);
kesto::Result<Answer> handle_plan_sweep(requests::PlanSweep request, const Versions& versions,
                                        std::uint64_t fee_rate);
kesto::Result<Answer> handle_build_sweep(requests::BuildSweep request, const Versions& versions,
                                         std::uint64_t fee_rate);

}  // namespace dwc
