#pragma once

#include "common/util/result.h"
#include "ffi/json_reader.h"
#include "ffi/request.h"

namespace dwc {

// The nesting budget of a request: 127 levels are accepted, the request object included.
inline constexpr std::size_t request_nesting_budget = 128;

// Reads one request (the object form, or the array form with the op first) from where the
// reader stands and stops right after its closing bracket.  Failures met while reading carry
// the reader's line and column; those of the kind's fields, found afterwards, carry none.
kesto::Result<Request> decode_request(JsonReader& reader);

}  // namespace dwc
