/*
 * Turns sweep requests that carry their own private keys into JSON answers. Each request's keys
 * are parsed in order, the destination address is decoded into a script, and sweep::plan_sweep
 * makes the plan from both. Planning answers with that plan. Building makes the plan again from
 * the request, compares it with the unsigned hex the caller may send back, and only then signs.
 * Nothing is kept between calls, and the first failure on the way is returned unchanged.
 */
#include "ffi/sweep_requests.h"

#include <utility>
#include <vector>

#include "ffi/payment_answers.h"
#include "lib/destination.h"
#include "lib/key.h"
#include "lib/script.h"
#include "session/session.h"
#include "sweep/sweep.h"
#include "sweep/sweep_key.h"

namespace dwc {

// Order matters: a plan's key_index is used as a position in this list, so a key may not be
// skipped or sorted.
kesto::Result<SweepKeys> parse_sweep_keys(const std::vector<ImportedKey>& keys) {
    // Keys made before a failure are wiped when the vector goes.
    SweepKeys out;
    // With room for all keys up front, push_back never reallocates, so keys already stored are not
    // moved to another buffer.
    out.reserve(keys.size());
    for (const ImportedKey& imported : keys) {
        auto key = key_from_hex(imported.key.view());
        if (!key) return key.failure();
        // The compressed flag travels with the key because the hex alone does not carry it.
        out.push_back(SweepKey{std::move(*key), imported.compressed});
    }
    return out;
}

kesto::Result<SweepPlan> plan_sweep_request(const std::vector<SweepInput>& inputs,
                                            const SweepKeys& keys, const RawTxs& raw_txs,
                                            std::string_view to_address, std::uint64_t fee_rate,
                                            const Versions& versions) {
    // The address is decoded first, so a bad address is reported before any fault in the inputs.
    const auto destination = decode_address(to_address, versions);
    if (!destination) return destination.failure();
    return sweep::plan_sweep(inputs, keys, raw_txs, destination->pk_script(), fee_rate);
}

bool unsigned_hex_differs(std::string_view plan_hex, std::string reviewed_hex) {
    return plan_hex != reviewed_hex;
}

Answer key_address_json(const Destination& destination, const Versions& versions) {
    Answer answer = Answer::object();
    answer.put("address", Answer::text(destination.address(versions)));
    answer.put("script", Answer::hex(destination.pk_script()));
    return answer;
}

namespace {

// The answer of a plan whose inputs name their keys under key_member, key_number(key index)
// being the number shown.
template <typename KeyNumber>
Answer plan_answer(const SweepPlan& plan, const Versions& versions, std::string_view key_member,
                   KeyNumber key_number) {
    Answer inputs = Answer::array();
    for (const PlannedSweepInput& input : plan.inputs()) {
        Answer item = Answer::object();
        const auto paid_to = script_destination(input.spent_script);
        // A spent script that has no address form gives null here, and the input is still listed.
        item.put("address", paid_to ? Answer::text(paid_to->address(versions)) : Answer::null());
        // The plan counts keys by position; key_number turns that position into the number the
        // caller knows.
        item.put(key_member, Answer::number(key_number(input.key_index)));
        item.put("kind", Answer::text(address_kind_text(input.kind)));
        item.put("txid", Answer::text(input.txid));
        item.put("value", Answer::decimal(input.value));
        item.put("vout", Answer::number(input.vout));
        // Inputs keep the plan's order, one item for each planned input.
        inputs.push(std::move(item));
    }
    Answer answer = Answer::object();
    answer.put("fee", Answer::decimal(plan.fee));
    answer.put("inputs", std::move(inputs));
    answer.put("outputs", outputs_json(plan.transaction.outputs, versions));
    answer.put("totalIn", Answer::decimal(plan.total_in));
    answer.put("unsignedHex", Answer::text(plan.unsigned_hex));
    answer.put("vsize", Answer::number(plan.vsize));
    return answer;
}

// The keys and the plan of a planSweep or buildSweep request.
struct RequestSweep {
    SweepKeys keys;
    SweepPlan plan;
};

// The request is taken by const reference, so its unsigned_hex is still there for the build step
// to compare afterwards.
kesto::Result<RequestSweep> plan_request(const requests::PlanSweep& request,
                                         const Versions& versions, std::uint64_t fee_rate) {
    auto keys = parse_sweep_keys(request.keys);
    if (!keys) return keys.failure();
    auto plan = plan_sweep_request(request.inputs, *keys, request.raw_txs, request.to_address,
                                   fee_rate, versions);
    if (!plan) return plan.failure();
    return RequestSweep{std::move(*keys), std::move(*plan)};
}

}  // namespace

Answer sweep_plan_answer(const SweepPlan& plan, const Versions& versions) {
    // Keys came with the request, so the position in the plan is already the caller's own index.
    return plan_answer(plan, versions, "keyIndex", [](std::uint64_t index) { return index; });
}

Answer sweep_plan_answer(const session::SessionSweep& sweep) {
    return plan_answer(sweep.plan, sweep.versions, "keyRef",
                       [&](std::uint64_t index) { return sweep.key_refs[index]; });
}

kesto::Result<Answer> handle_addresses_for_key(requests::AddressesForKey request,
                                               const Versions& versions) {
    auto key = key_from_hex(request.key.view());
    if (!key) return key.failure();
    const SweepKey sweep_key{std::move(*key), request.compressed};
    const auto addresses = sweep_key.addresses();
    if (!addresses) return addresses.failure();
    // An address kind the key does not have becomes null, so its member is present in the answer
    // either way. Only p2pkh is given for every key.
    const auto optional_json = [&](const std::optional<Destination>& destination) {
        return destination ? key_address_json(*destination, versions) : Answer::null();
    };
    Answer answer = Answer::object();
    answer.put("p2pkh", key_address_json(addresses->p2pkh, versions));
    answer.put("p2shP2wpkh", optional_json(addresses->p2sh_p2wpkh));
    answer.put("p2tr", optional_json(addresses->p2tr));
    answer.put("p2wpkh", optional_json(addresses->p2wpkh));
    answer.put("publicKey", Answer::hex(sweep_key.public_key()));
    return answer;
}

kesto::Result<Answer> handle_plan_sweep(requests::PlanSweep request, const Versions& versions,
                                        std::uint64_t fee_rate) {
    const auto sweep = plan_request(request, versions, fee_rate);
    if (!sweep) return sweep.failure();
    return sweep_plan_answer(sweep->plan, versions);
}

kesto::Result<Answer> handle_build_sweep(requests::BuildSweep request, const Versions& versions,
                                         std::uint64_t fee_rate) {
    const auto sweep = plan_request(request, versions, fee_rate);
    if (!sweep) return sweep.failure();
    // The comparison comes before signing, so a plan that no longer matches what was reviewed
    // never gets a signature. Without unsigned_hex the check is skipped and the fresh plan is
    // signed as it is.
    if (request.unsigned_hex &&
        unsigned_hex_differs(sweep->plan.unsigned_hex, std::move(*request.unsigned_hex)))
        return kesto::Failure{session::message::sweep_changed};
    const auto signed_tx = sweep::sign_sweep(sweep->keys, sweep->plan);
    if (!signed_tx) return signed_tx.failure();
    return signed_tx_json(*signed_tx);
}

}  // namespace dwc
