/*
 * Plans, builds and decodes transactions for the C interface, and holds the text conversions these
 * steps share. The plan and build handlers turn addresses, amount and data into scripts, an
 * integer and bytes before calling the planner, so a malformed field is reported before the coins
 * are looked at. The planner's own refusals go through `refusal_answer`. Outputs of plans and of
 * decoded transactions both pass through `outputs_json`, which classifies each script and lets
 * `OutputJson` write the matching object. Versions and fee rate are taken from the arguments, not
 * from the request's optional fields.
 */
#include "ffi/payment_requests.h"

#include <limits>
#include <utility>
#include <variant>

#include "common/encoding/hex.h"
#include "ffi/messages.h"
#include "ffi/payment_answers.h"
#include "lib/destination.h"
#include "lib/key.h"
#include "lib/messages.h"
#include "lib/planner.h"
#include "lib/script.h"

namespace dwc {
namespace {

// Visitor over the class of a script, with one call operator per alternative; an alternative
// without one would not compile. It borrows the script and the versions, so it must not outlive
// the call that creates it.
struct OutputJson {
    std::uint64_t value;
    std::span<const std::uint8_t> script;
    const Versions& versions;

    Answer common(std::string_view kind) const {
        Answer answer = Answer::object();
        answer.put("kind", Answer::text(kind));
        answer.put("script", Answer::hex(script));
        answer.put("value", Answer::decimal(value));
        return answer;
    }
    Answer operator()(const ScriptClass::Address& address) const {
        Answer answer = common("address");
        answer.put("address", Answer::text(address.destination.address(versions)));
        return answer;
    }
    Answer operator()(const ScriptClass::Data& data) const {
        Answer answer = common("data");
        answer.put("data", Answer::hex(data.data));
        // Put in either case, as null when the data names no withdrawal address, so the field is
        // present in every data output.
        answer.put("withdrawalTo", data.withdrawal_to
                                       ? Answer::text(data.withdrawal_to->address(versions))
                                       : Answer::null());
        return answer;
    }
    Answer operator()(const ScriptClass::Other&) const { return common("other"); }
};

// A refusal to plan or build: coins that fall short answer with the code "notEnoughFunds" beside
// the sentence, so that the application tells this refusal by its code, never by its words.
kesto::Result<Answer> refusal_answer(const PaymentRefusal& refusal) {
    if (refusal.coins_fall_short) return wallet_error_answer(refusal.message, "notEnoughFunds");
    return kesto::Failure{refusal.message};
}

}  // namespace

// Accepts "5", "+5" and "007" (which gives 7), and refuses "", "+", "++5", "-5", " 5" and "1.5".
kesto::Result<std::uint64_t> parse_litoshis(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Checked after the sign is dropped, so a lone "+" fails too; otherwise the loop would not run
    // and the result would be 0.
    if (text.empty()) return kesto::Failure{ffi::message::amount_not_litoshis};
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return kesto::Failure{ffi::message::amount_not_litoshis};
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently. With value
        // 1844674407370955161 the digit 5 passes and gives the maximum, 18446744073709551615; with
        // the digit 6 the bound drops to 1844674407370955160 and the text is refused.
        if (value > (max - digit) / 10) return kesto::Failure{ffi::message::amount_not_litoshis};
        value = value * 10 + digit;
    }
    return value;
}

// The result has three outcomes: a failure for bad hex, an empty optional for no data, and the
// bytes. Callers test the outer result, then hand the inner optional to the planner as it is.
kesto::Result<std::optional<Bytes>> parse_data_hex(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::optional<Bytes>{};
    auto bytes = kesto::hex_decode(*text);
    if (!bytes) return kesto::Failure{ffi::message::data_not_hex};
    return std::optional<Bytes>{std::move(*bytes)};
}

Answer planned_output_json(std::uint64_t value, std::span<const std::uint8_t> script,
                           const Versions& versions) {
    return std::visit(OutputJson{value, script, versions}, classify_script(script).value);
}

Answer outputs_json(const std::vector<TxOut>& outputs, const Versions& versions) {
    Answer array = Answer::array();
    for (const TxOut& output : outputs)
        array.push(planned_output_json(output.value, output.script, versions));
    return array;
}

Answer signed_tx_json(const SignedTx& signed_tx) {
    Answer answer = Answer::object();
    answer.put("fee", Answer::decimal(signed_tx.fee));
    answer.put("hex", Answer::text(signed_tx.hex));
    answer.put("txid", Answer::text(signed_tx.txid));
    return answer;
}

// Works from the payer's address, so no private key is needed and the transaction is returned
// unsigned. With several bad fields, the first in the order sender, recipient, amount, data is
// reported.
kesto::Result<Answer> handle_plan_payment(requests::PlanPayment request, const Versions& versions,
                                          std::uint64_t fee_rate) {
    auto from = decode_address(request.from_address, versions);
    if (!from) return from.failure();
    auto to = decode_address(request.to_address, versions);
    if (!to) return to.failure();
    auto amount = parse_litoshis(request.amount);
    if (!amount) return amount.failure();
    auto data = parse_data_hex(request.data);
    if (!data) return data.failure();
    auto plan = plan_payment(from->pk_script(), request.utxos, request.raw_txs, to->pk_script(),
                             *amount, *data, fee_rate);
    // The planner's error is a `PaymentRefusal`, not a plain failure, so it is converted rather
    // than returned directly.
    if (!plan) return refusal_answer(plan.error());

    Answer answer = Answer::object();
    answer.put("fee", Answer::decimal(plan->fee));
    answer.put("outputs", outputs_json(plan->outputs(), versions));
    answer.put("totalIn", Answer::decimal(plan->total_in));
    answer.put("unsignedHex", Answer::text(plan->unsigned_hex));
    return answer;
}

kesto::Result<Answer> handle_decode_tx(requests::DecodeTx request, const Versions& versions) {
    auto bytes = kesto::hex_decode(request.hex);
    // This is the wallet's own message, not one from `ffi::message`, whose `data_not_hex` is kept
    // for the data field of a payment.
    if (!bytes) return kesto::Failure{message::not_hex};
    auto parsed = parse_transaction(*bytes);
    if (!parsed) return parsed.failure();

    Answer inputs = Answer::array();
    // An input names only the output it spends, not its value, so the answer can give neither a
    // total in nor a fee.
    for (const TxIn& input : parsed->tx.inputs) inputs.push(Answer::text(input.previous.text()));
    Answer answer = Answer::object();
    answer.put("inputs", std::move(inputs));
    answer.put("outputs", outputs_json(parsed->tx.outputs, versions));
    // The id is computed from the parsed plain form, not from the bytes as given.
    answer.put("txid", Answer::text(txid_of_plain(parsed->plain).hex()));
    return answer;
}

// Takes the key where planning takes the sender's address. Data is checked before the amount here,
// so a request with both wrong fails on the data, while `handle_plan_payment` would report the
// amount.
kesto::Result<Answer> handle_build_payment(requests::BuildPayment request, const Versions& versions,
                                           std::uint64_t fee_rate) {
    auto key = key_from_hex(request.key.view());
    if (!key) return key.failure();
    auto to = decode_address(request.to_address, versions);
    if (!to) return to.failure();
    auto data = parse_data_hex(request.data);
    if (!data) return data.failure();
    auto amount = parse_litoshis(request.amount);
    if (!amount) return amount.failure();
    auto signed_tx = build_payment(*key, request.utxos, request.raw_txs, to->pk_script(), *amount,
                                   *data, fee_rate);
    if (!signed_tx) return refusal_answer(signed_tx.error());

    return signed_tx_json(*signed_tx);
}

}  // namespace dwc
