/*
 * Answers the plan, decode and build kinds for payments with a fixed failure naming the kind,
 * whatever the request, versions or fee rate hold.
 */
#include "ffi/payment_requests.h"

namespace dwc {

kesto::Result<Answer> handle_plan_payment(requests::PlanPayment, const Versions&, std::uint64_t) {
    return kesto::Failure{"planPayment is not available yet"};
}

kesto::Result<Answer> handle_decode_tx(requests::DecodeTx, const Versions&) {
    return kesto::Failure{"decodeTx is not available yet"};
}

kesto::Result<Answer> handle_build_payment(requests::BuildPayment, const Versions&, std::uint64_t) {
    return kesto::Failure{"buildPayment is not available yet"};
}

}  // namespace dwc
