/*
 * Answers each key, address and amount kind here with a fixed failure that names the kind. The
 * parameters have no names because none of them is read, so neither the request's contents nor the
 * versions change the outcome. No state is kept, and the handlers can be called in any order.
 */
#include "ffi/key_requests.h"

namespace dwc {

kesto::Result<Answer> handle_new_key(requests::NewKey) {
    return kesto::Failure{"newKey is not available yet"};
}

kesto::Result<Answer> handle_parse_key(requests::ParseKey) {
    return kesto::Failure{"parseKey is not available yet"};
}

// The versions stay in the signature, so callers pass them just as for the address kinds below.
kesto::Result<Answer> handle_key_info(requests::KeyInfo, const Versions&) {
    return kesto::Failure{"keyInfo is not available yet"};
}

kesto::Result<Answer> handle_wif(requests::Wif, const Versions&) {
    return kesto::Failure{"wif is not available yet"};
}

kesto::Result<Answer> handle_decode_address(requests::DecodeAddress, const Versions&) {
    return kesto::Failure{"decodeAddress is not available yet"};
}

kesto::Result<Answer> handle_deposit_address(requests::DepositAddress, const Versions&) {
    return kesto::Failure{"depositAddress is not available yet"};
}

kesto::Result<Answer> handle_peg_out_data(requests::PegOutData, const Versions&) {
    return kesto::Failure{"pegOutData is not available yet"};
}

kesto::Result<Answer> handle_parse_ltc(requests::ParseLtc) {
    return kesto::Failure{"parseLtc is not available yet"};
}

kesto::Result<Answer> handle_format_ltc(requests::FormatLtc) {
    return kesto::Failure{"formatLtc is not available yet"};
}

}  // namespace dwc
