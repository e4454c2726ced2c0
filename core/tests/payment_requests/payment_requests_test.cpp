/*
 * Sends JSON requests to the core and checks the answers to planPayment, buildPayment and
 * decodeTx. One funding transaction, made at start-up, is the coin behind the payments; payment()
 * returns a fresh valid request, and tests change members of it before handing it to call_core.
 * The ops are also checked against each other: a built payment must match its plan, and a decoded
 * one must match both. Refusals are compared word for word, and requests with two bad members fix
 * which one is read first.
 */
#include <gtest/gtest.h>

#include <secp256k1.h>

#include <nlohmann/json.hpp>
#include <string>

#include "common/crypto/secp256k1_context.h"
#include "common/encoding/hex.h"
#include "dwc.h"
#include "lib/deposit.h"
#include "lib/key.h"
#include "lib/sighash.h"
#include "lib/transaction.h"
#include "support/core_call.h"

namespace dwc {
namespace {

using nlohmann::json;

// A refusal comes back as an answer with an error member, so mapping success to "ok" lets both
// outcomes sit in one table.
std::string error_of(const json& request) {
    const json answer = call_core(request);
    return answer.contains("error") ? answer["error"].get<std::string>() : "ok";
}

Key key_of(std::uint8_t last) {
    // The other 31 bytes stay zero, so the secret is the number last read big-endian. It must not
    // be 0, which is no valid key.
    std::array<std::uint8_t, 32> bytes{};
    bytes[31] = last;
    return Key::from_bytes(bytes).value();
}

// These constants are initialised from top to bottom, and later ones use earlier ones: the address
// needs main_net and wallet_key, and coin further down needs wallet_key. Moving one above what it
// uses would read an object not yet made.
const Versions main_net = litecoin_main_versions();
const Key wallet_key = key_of(1);
const std::string wallet_address = wallet_key.destination().address(main_net);
const std::string wallet_script = kesto::hex_encode(wallet_key.destination().pk_script());
const Destination payee = key_of(2).destination();
const std::string payee_address = payee.address(main_net);

// One funding transaction paying 100,000 litoshis to the wallet, listed as its only coin.
struct Coin {
    std::string txid;
    std::string raw;
};
Coin funding_coin() {
    // The txid and the raw hex must come from the same bytes, since the core checks a listed coin
    // against its raw transaction.
    Transaction tx;
    tx.version = 2;
    tx.inputs.push_back(TxIn{});
    tx.outputs.push_back(TxOut{100'000, wallet_key.destination().pk_script()});
    const Bytes raw = serialize_tx(tx, false);
    return {txid(raw).value(), kesto::hex_encode(raw)};
}
const Coin coin = funding_coin();

// The request is complete for either payment op. A plan needs the payer's address, a build the
// secret key. With no feeRate given the fee is 282, which is rate 2 on 141 virtual bytes.
json payment(const std::string& op) {
    json request = {
        {"op", op},
        {"utxos", json::array({{{"txid", coin.txid},
                                {"vout", 0},
                                {"value", "100000"},
                                {"script", wallet_script},
                                {"confirmations", 6}}})},
        {"rawTxs", {{coin.txid, coin.raw}}},
        {"toAddress", payee_address},
        {"amount", "10000"},
    };
    if (op == "planPayment") request["fromAddress"] = wallet_address;
    if (op == "buildPayment") request["key"] = kesto::hex_encode(wallet_key.secret().span());
    return request;
}

TEST(PlanPaymentRequest, AnswersThePlan) {
    // Change is 100,000 - 10,000 - 282 = 89,718 and returns to the paying address as the last
    // output.
    const json answer = call_core(payment("planPayment"));
    ASSERT_FALSE(answer.contains("error")) << answer;
    EXPECT_EQ(answer["fee"], "282");
    EXPECT_EQ(answer["totalIn"], "100000");
    const json expected_outputs = json::array({
        {{"address", payee_address},
         {"kind", "address"},
         {"script", kesto::hex_encode(payee.pk_script())},
         {"value", "10000"}},
        {{"address", wallet_address},
         {"kind", "address"},
         {"script", wallet_script},
         {"value", "89718"}},
    });
    EXPECT_EQ(answer["outputs"], expected_outputs);
    const Transaction tx =
        parse_transaction(kesto::hex_decode(answer["unsignedHex"].get<std::string>()).value())
            .value()
            .tx;
    EXPECT_EQ(tx.inputs[0].previous.text(), coin.txid + ":0");
    // Members come in byte order of their keys.
    EXPECT_EQ(call_core(payment("planPayment")).dump().substr(0, 7), "{\"fee\":");
}

TEST(PlanPaymentRequest, DataOutputs) {
    json request = payment("planPayment");
    // Mixed-case hex is answered in lower case. The script is OP_RETURN (6a), a push of 2 bytes
    // and the data; withdrawalTo is null because these bytes are no peg-out instruction.
    request["data"] = "ABcd";
    json answer = call_core(request);
    ASSERT_EQ(answer["outputs"].size(), 3u) << answer;
    EXPECT_EQ(answer["outputs"][1], (json{{"data", "abcd"},
                                          {"kind", "data"},
                                          {"script", "6a02abcd"},
                                          {"value", "0"},
                                          {"withdrawalTo", nullptr}}));
    request["data"] = "abcd";
    EXPECT_EQ(call_core(request)["unsignedHex"], answer["unsignedHex"]);

    // In a request an empty string means no data output, while an empty byte vector handed to the
    // planner makes one.
    request["data"] = "";
    EXPECT_EQ(call_core(request)["outputs"].size(), 2u);

    // When the data is a peg-out instruction, the answer names the address it pays.
    const Bytes instruction = peg_out_data(payee);
    request["data"] = kesto::hex_encode(instruction);
    answer = call_core(request);
    EXPECT_EQ(answer["outputs"][1]["withdrawalTo"], payee_address) << answer;
}

TEST(PaymentRequests, ReadAmountAndData) {
    // 18446744073709551615 is the largest 64-bit value: it is read and then refused for lack of
    // funds, while one more doesn't fit and is refused as text. A leading plus is taken; a space,
    // a minus or a decimal point is not.
    const struct {
        const char* amount;
        std::string error;
    } amounts[] = {
        {"+5460", "ok"},
        {" 5460", "amount must be litoshis"},
        {"5460.0", "amount must be litoshis"},
        {"-5460", "amount must be litoshis"},
        {"", "amount must be litoshis"},
        {"+", "amount must be litoshis"},
        {"18446744073709551616", "amount must be litoshis"},
        {"18446744073709551615",
         "not enough confirmed LTC: have 0.001, need 184,467,440,737.09551615 including the fee"},
    };
    for (const auto& a : amounts) {
        json request = payment("planPayment");
        request["amount"] = a.amount;
        EXPECT_EQ(error_of(request), a.error) << a.amount;
        request = payment("buildPayment");
        request["amount"] = a.amount;
        EXPECT_EQ(error_of(request), a.error) << a.amount;
    }

    for (const auto& op : {"planPayment", "buildPayment"}) {
        json request = payment(op);
        request["data"] = "abc";
        EXPECT_EQ(error_of(request), "data is not hex") << op;
    }
    // Coins that fall short answer with a code beside the sentence, which a caller reads in
    // place of its words; no other refusal has one.
    for (const auto& op : {"planPayment", "buildPayment"}) {
        json request = payment(op);
        request["amount"] = "18446744073709551615";
        EXPECT_EQ(call_core(request).value("code", ""), "notEnoughFunds") << op;
        request["amount"] = "5460.0";
        EXPECT_FALSE(call_core(request).contains("code")) << op;
    }
    // planPayment reads the amount first, buildPayment the data.
    json plan = payment("planPayment");
    // Both members are made bad, so the sentence that comes back tells which was read first.
    plan["amount"] = "x";
    plan["data"] = "zz";
    EXPECT_EQ(error_of(plan), "amount must be litoshis");
    json build = payment("buildPayment");
    build["amount"] = "x";
    build["data"] = "zz";
    EXPECT_EQ(error_of(build), "data is not hex");
}

TEST(PlanPaymentRequest, PlanningFailuresComeAfterTheRequestChecks) {
    json request = payment("planPayment");
    // The address and the listed script agree on key 3, so the listing looks right. The raw
    // transaction pays key 1, though, and what it says decides.
    request["fromAddress"] = key_of(3).destination().address(main_net);
    request["utxos"][0]["script"] = kesto::hex_encode(key_of(3).destination().pk_script());
    EXPECT_EQ(error_of(request), "output " + coin.txid + ":0 is not yours");

    const Destination p2pkh = Destination::make(Destination::p2pkh, payee.program()).value();
    request = payment("planPayment");
    request["fromAddress"] = p2pkh.address(main_net);
    EXPECT_EQ(error_of(request), "the wallet pays from a native SegWit (P2WPKH) address");
    // The P2PKH address is still in the request, so two faults compete; the data is reported
    // because it is read before planning starts.
    request["data"] = "zz";
    EXPECT_EQ(error_of(request), "data is not hex");

    request = payment("planPayment");
    request["utxos"].push_back(request["utxos"][0]);
    EXPECT_EQ(error_of(request), "coin " + coin.txid + ":0 is listed twice");
    request = payment("planPayment");
    // An explicit 0 is not treated as a missing rate, which would give 282.
    request["feeRate"] = 0;
    EXPECT_EQ(call_core(request)["fee"], "1");
}

TEST(BuildPaymentRequest, SignsWhatWasPlanned) {
    const json planned = call_core(payment("planPayment"));
    const json built = call_core(payment("buildPayment"));
    ASSERT_FALSE(built.contains("error")) << built;
    EXPECT_EQ(built["fee"], planned["fee"]);
    const Bytes raw = kesto::hex_decode(built["hex"].get<std::string>()).value();
    EXPECT_EQ(built["txid"], txid(raw).value());
    // A txid leaves the witness out, and a P2WPKH input keeps an empty script, so signing must not
    // change the id of the planned transaction.
    EXPECT_EQ(built["txid"],
              txid(kesto::hex_decode(planned["unsignedHex"].get<std::string>()).value()).value());

    const ParsedTx parsed = parse_transaction(raw).value();
    Transaction reviewed =
        parse_transaction(kesto::hex_decode(planned["unsignedHex"].get<std::string>()).value())
            .value()
            .tx;
    EXPECT_EQ(parsed.tx.outputs, reviewed.outputs);
    // The SegWit digest covers the spent value, but a serialised transaction doesn't hold it, so a
    // parsed one has to be given it again. With another value the digest differs and the signature
    // wouldn't verify.
    reviewed.inputs[0].spent_value = 100'000;
    kesto::Hash160 key_hash;
    std::copy_n(wallet_key.destination().program().begin(), 20, key_hash.begin());
    const kesto::Hash256 digest = segwit_v0_sighash(reviewed, 0, key_hash);
    // The last byte is the hash type and not part of the DER signature, hence size() - 1 below.
    const Bytes& signature = parsed.tx.inputs[0].witness.at(0);
    const secp256k1_context* context = kesto::secp256k1_ctx();
    secp256k1_ecdsa_signature parsed_signature;
    ASSERT_EQ(secp256k1_ecdsa_signature_parse_der(context, &parsed_signature, signature.data(),
                                                  signature.size() - 1),
              1);
    secp256k1_pubkey point;
    const auto public_key = wallet_key.public_key();
    ASSERT_EQ(secp256k1_ec_pubkey_parse(context, &point, public_key.data(), public_key.size()), 1);
    EXPECT_EQ(secp256k1_ecdsa_verify(context, &parsed_signature, digest.data(), &point), 1);

    json bad_key = payment("buildPayment");
    bad_key["key"] = "xyz";
    EXPECT_EQ(error_of(bad_key), "key is not hex");
}

TEST(DecodeTxRequest, AnswersIdInputsAndOutputs) {
    const json built = call_core(payment("buildPayment"));
    json answer = call_core({{"op", "decodeTx"}, {"hex", built["hex"]}});
    ASSERT_FALSE(answer.contains("error")) << answer;
    EXPECT_EQ(answer["txid"], built["txid"]);
    EXPECT_EQ(answer["inputs"], json::array({coin.txid + ":0"}));
    EXPECT_EQ(answer["outputs"], call_core(payment("planPayment"))["outputs"]);

    std::string upper = built["hex"];
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    EXPECT_EQ(call_core({{"op", "decodeTx"}, {"hex", upper}})["txid"], built["txid"]);

    // An output that is neither an address nor data.
    Transaction other;
    other.inputs.push_back(TxIn{});
    // The script is the single opcode OP_1 with no program after it, so the answer has neither an
    // address nor a data member.
    other.outputs.push_back(TxOut{7, Bytes{0x51}});
    answer =
        call_core({{"op", "decodeTx"}, {"hex", kesto::hex_encode(serialize_tx(other, false))}});
    EXPECT_EQ(answer["outputs"],
              json::array({{{"kind", "other"}, {"script", "51"}, {"value", "7"}}}));

    // A single digit is half a byte; five bytes hold the version and one zero byte, then end; and
    // the last case adds a byte after a complete transaction.
    EXPECT_EQ(error_of({{"op", "decodeTx"}, {"hex", "0"}}), "not hex");
    EXPECT_EQ(error_of({{"op", "decodeTx"}, {"hex", "0100000000"}}), "truncated transaction");
    EXPECT_EQ(error_of({{"op", "decodeTx"},
                        {"hex", kesto::hex_encode(serialize_tx(other, false)) + "00"}}),
              "trailing bytes after the transaction");
}

}  // namespace
}  // namespace dwc
