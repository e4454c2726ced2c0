#pragma once

#include "common/util/result.h"
#include "ffi/answer.h"
#include "ffi/request.h"
#include "lib/versions.h"

// The steps of the key, address and amount kinds (0 to 8).  Each takes its request with the
// defaults already filled in and returns the answer object or the failure message.
namespace dwc {

kesto::Result<Answer> handle_new_key(requests::NewKey request);
kesto::Result<Answer> handle_parse_key(requests::ParseKey request);
kesto::Result<Answer> handle_key_info(requests::KeyInfo request, const Versions& versions);
kesto::Result<Answer> handle_wif(requests::Wif request, const Versions& versions);
kesto::Result<Answer> handle_decode_address(requests::DecodeAddress request,
                                            const Versions& versions);
kesto::Result<Answer> handle_deposit_address(requests::DepositAddress request,
                                             const Versions& versions);
kesto::Result<Answer> handle_peg_out_data(requests::PegOutData request, const Versions& versions);
kesto::Result<Answer> handle_parse_ltc(requests::ParseLtc request);
kesto::Result<Answer> handle_format_ltc(requests::FormatLtc request);

}  // namespace dwc
