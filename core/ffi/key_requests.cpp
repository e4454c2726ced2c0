/*
 * Turns each decoded key, address or amount request into an answer object. A handler converts its
 * texts first, returns the first failure as it came, and fills the object only once nothing can
 * fail any more. The handlers share no state, so they may run in any order. The version bytes come
 * from the `versions` argument; the optional `versions` inside a request is not read here.
 */
#include "ffi/key_requests.h"

#include "lib/amount.h"
#include "lib/deposit.h"
#include "lib/destination.h"
#include "lib/key.h"

namespace dwc {
namespace {

// A generated key and a parsed key both end here, so the two answers have the same shape.
Answer key_answer(const Key& key) {
    Answer answer = Answer::object();
    answer.put("key", Answer::hex(key.secret()));
    return answer;
}

}  // namespace

// The request has no fields, hence no parameter name. Generation can fail, and that failure is the
// answer.
kesto::Result<Answer> handle_new_key(requests::NewKey) {
    const auto key = Key::generate();
    if (!key) return key.failure();
    return key_answer(*key);
}

kesto::Result<Answer> handle_parse_key(requests::ParseKey request) {
    const auto key = Key::parse(request.text.view());
    if (!key) return key.failure();
    return key_answer(*key);
}

// Only the address depends on `versions`; the hash, public key and script are the same whatever
// versions are passed.
kesto::Result<Answer> handle_key_info(requests::KeyInfo request, const Versions& versions) {
    const auto key = key_from_hex(request.key.view());
    if (!key) return key.failure();
    const Destination destination = key->destination();
    Answer answer = Answer::object();
    answer.put("address", Answer::text(destination.address(versions)));
    answer.put("hash160", Answer::hex(destination.program()));
    answer.put("publicKey", Answer::hex(key->public_key()));
    answer.put("script", Answer::hex(destination.pk_script()));
    return answer;
}

kesto::Result<Answer> handle_wif(requests::Wif request, const Versions& versions) {
    const auto key = key_from_hex(request.key.view());
    if (!key) return key.failure();
    // The text moves into the answer's wiping storage; no other copy of it is made.
    Answer answer = Answer::object();
    answer.put("wif", Answer::text(key->wif(versions.wif)));
    return answer;
}

kesto::Result<Answer> handle_decode_address(requests::DecodeAddress request,
                                            const Versions& versions) {
    const auto destination = decode_address(request.address, versions);
    if (!destination) return destination.failure();
    Answer answer = Answer::object();
    // A number here, whereas the "kind" of a planned output is a text.
    answer.put("kind", Answer::number(destination->kind()));
    answer.put("program", Answer::hex(destination->program()));
    answer.put("script", Answer::hex(destination->pk_script()));
    return answer;
}

// The address and the redeem script are derived separately, so both calls must get the same
// depositor and signers, or the script would not belong to the address. The depositor is decoded
// first, so its failure wins over one about the signers.
kesto::Result<Answer> handle_deposit_address(requests::DepositAddress request,
                                             const Versions& versions) {
    const auto depositor = decode_address(request.address, versions);
    if (!depositor) return depositor.failure();
    const auto address = deposit_address(*depositor, request.signers, versions);
    if (!address) return address.failure();
    const auto redeem_script = deposit_redeem_script(*depositor, request.signers);
    if (!redeem_script) return redeem_script.failure();
    Answer answer = Answer::object();
    answer.put("address", Answer::text(*address));
    answer.put("redeemScript", Answer::hex(*redeem_script));
    return answer;
}

// `versions` serves only to decode the address; the data is made from the destination alone.
kesto::Result<Answer> handle_peg_out_data(requests::PegOutData request, const Versions& versions) {
    const auto destination = decode_address(request.address, versions);
    if (!destination) return destination.failure();
    Answer answer = Answer::object();
    answer.put("data", Answer::hex(peg_out_data(*destination)));
    return answer;
}

kesto::Result<Answer> handle_parse_ltc(requests::ParseLtc request) {
    const auto litoshis = parse_ltc(request.text);
    if (!litoshis) return litoshis.failure();
    Answer answer = Answer::object();
    answer.put("litoshis", Answer::decimal(*litoshis));
    return answer;
}

// Has no failure path, because the request already holds the amount as an integer.
kesto::Result<Answer> handle_format_ltc(requests::FormatLtc request) {
    Answer answer = Answer::object();
    answer.put("ltc", Answer::text(format_ltc(request.litoshis)));
    return answer;
}

}  // namespace dwc
