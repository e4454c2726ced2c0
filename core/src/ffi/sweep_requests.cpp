/*
 * Answers the three kinds that sweep keys given in the request with a fixed failure naming the
 * kind; no key is parsed and nothing is signed.
 */
#include "ffi/sweep_requests.h"

namespace dwc {

kesto::Result<Answer> handle_addresses_for_key(requests::AddressesForKey, const Versions&) {
    return kesto::Failure{"addressesForKey is not available yet"};
}

kesto::Result<Answer> handle_plan_sweep(requests::PlanSweep, const Versions&, std::uint64_t) {
    return kesto::Failure{"planSweep is not available yet"};
}

kesto::Result<Answer> handle_build_sweep(requests::BuildSweep, const Versions&, std::uint64_t) {
    return kesto::Failure{"buildSweep is not available yet"};
}

}  // namespace dwc
