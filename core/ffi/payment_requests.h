#pragma once

#include <cstdint>

#include "common/util/result.h"
#include "ffi/answer.h"
#include "ffi/request.h"
#include "lib/versions.h"

// The steps of the payment and transaction kinds (9 to 11).  Each takes its request with the
// defaults already filled in and returns the answer object or the failure message.
namespace dwc {

kesto::Result<Answer> handle_plan_payment(requests::PlanPayment request, const Versions& versions,
                                          std::uint64_t fee_rate);
kesto::Result<Answer> handle_decode_tx(requests::DecodeTx request, const Versions& versions);
kesto::Result<Answer> handle_build_payment(requests::BuildPayment request, const Versions& versions,
                                           std::uint64_t fee_rate);

}  // namespace dwc
