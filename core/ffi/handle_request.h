#pragma once

#include "common/util/result.h"
#include "ffi/answer.h"
#include "ffi/request.h"

namespace dwc {

// Fills in the defaults of absent optional fields (the Litecoin main-network Versions, a
// fee rate of 2 litoshis per virtual byte) and runs the kind's steps.
// Returns: the answer, or the failure message that the request answers as {"error": message}.
kesto::Result<Answer> handle_request(Request request);

}  // namespace dwc
