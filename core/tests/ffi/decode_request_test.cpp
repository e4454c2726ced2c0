/*
 * Feeds JSON texts to decode_request and checks either the exact error message or the decoded
 * fields. Most tests are tables of text and expected outcome, run through `outcome`, which also
 * looks for trailing text; the others use `decode` and inspect the typed request. A request may be
 * an object with an `op` member or an array with the op first. Faults in the text or the op are
 * reported with line and column, while faults in the fields carry no position. The wording is
 * compared in full, so a changed message or column fails here.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "ffi/decode_request.h"
#include "ffi/json_reader.h"

namespace {

using dwc::Request;

// The decoder's message for text, or "ok" when the text is a request followed only by white
// space: what dwc_call puts after "bad request: ".
std::string outcome(std::string_view text) {
    dwc::JsonReader reader(text, dwc::request_nesting_budget);
    auto request = dwc::decode_request(reader);
    if (!request) return request.error();
    // Text after the request is looked for here, once decoding has succeeded, so a decoding error
    // is reported in preference to trailing characters.
    if (auto end = reader.expect_end(); !end) return end.error();
    return "ok";
}

// Returns the request itself for tests that look at its fields. Unlike `outcome`, it does not
// check what follows the request.
kesto::Result<Request> decode(std::string_view text) {
    dwc::JsonReader reader(text, dwc::request_nesting_budget);
    return dwc::decode_request(reader);
}

// The enclosing object is a nesting level too, so `depth` arrays reach depth + 1 levels.
std::string nested_arrays(int depth) {
    return R"({"op":"newKey","x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// The ops stand in the same order as the indexes in EveryKindDecodesToItsIndex, and the message
// lists them in this order, so a new op has to be added to both.
const std::string all_ops =
    "one of `newKey`, `parseKey`, `keyInfo`, `wif`, `decodeAddress`, `depositAddress`, "
    "`pegOutData`, `parseLtc`, `formatLtc`, `planPayment`, `decodeTx`, `buildPayment`, "
    "`addressesForKey`, `planSweep`, `inspectWalletDat`, `openWalletDat`, `planSweepSession`, "
    "`buildSweepSession`, `closeSession`, `buildSweep`, `cancelAttempt`";

struct Case {
    std::string text;
    std::string expected;
};

void expect_outcomes(const std::vector<Case>& cases) {
    // EXPECT lets the remaining rows run after a failure, and the text printed with it tells which
    // row failed.
    for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

// Columns count from 1 and start again after a newline, so two spaces on the second line end at
// column 2. A wrong scalar is reported at its last character: `-7` at column 2, `null` at column
// 4. A literal cut short, `nul`, is an EOF, but a wrong letter in it, `nulx`, is an expected
// ident.
TEST(DecodeRequest, Envelope) {
    expect_outcomes({
        {"", "EOF while parsing a value at line 1 column 0"},
        {" \t\n  ", "EOF while parsing a value at line 2 column 2"},
        {"{}", "missing field `op` at line 1 column 2"},
        {"[]", "missing field `op` at line 1 column 2"},
        {"5",
         "invalid type: integer `5`, expected internally tagged enum Request at line 1 column 1"},
        {"-7",
         "invalid type: integer `-7`, expected internally tagged enum Request at line 1 column 2"},
        {"\"x\"",
         "invalid type: string \"x\", expected internally tagged enum Request at line 1 column 3"},
        {"null", "invalid type: null, expected internally tagged enum Request at line 1 column 4"},
        {"true",
         "invalid type: boolean `true`, expected internally tagged enum Request at line 1 column "
         "4"},
        {"2.5",
         "invalid type: floating point `2.5`, expected internally tagged enum Request at line 1 "
         "column 3"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"x", "expected value at line 1 column 1"},
        {"  }", "expected value at line 1 column 3"},
        {R"({"op":"newKey"})", "ok"},
        {" \r\n{\"op\":\"newKey\"} \t\n\r ", "ok"},
        {R"({"op":"newKey"}x)", "trailing characters at line 1 column 16"},
        {"{\"op\":\"newKey\"}\n\n  x", "trailing characters at line 3 column 3"},
        {R"({"op":"newKey"}{})", "trailing characters at line 1 column 16"},
    });
}

TEST(DecodeRequest, NestingBudgetAllows127Levels) {
    // 126 arrays inside the object make 127 levels, the deepest nesting that is accepted.
    EXPECT_EQ(outcome(nested_arrays(126)), "ok");
    // The 128th level opens at byte 19 + 127 of the line.
    EXPECT_EQ(outcome(nested_arrays(127)), "recursion limit exceeded at line 1 column 146");
    // The 300 brackets are never closed, yet the limit is reported and not an EOF: reading stops
    // at the 128th level.
    EXPECT_EQ(outcome(R"({"op":"newKey","x":)" + std::string(300, '[')),
              "recursion limit exceeded at line 1 column 146");
    // The request's own array is level 1 and its prefix is 10 bytes long, so level 128 opens at
    // byte 10 + 127 = 137.
    EXPECT_EQ(outcome(R"(["newKey",)" + std::string(300, '[')),
              "recursion limit exceeded at line 1 column 137");
}

TEST(DecodeRequest, Op) {
    expect_outcomes({
        {R"({"op":"NewKey"})",
         "unknown variant `NewKey`, expected " + all_ops + " at line 1 column 14"},
        {R"({"op":""})", "unknown variant ``, expected " + all_ops + " at line 1 column 8"},
        {R"({"op":5})",
         "invalid type: integer `5`, expected variant identifier at line 1 column 7"},
        {R"({"op":null})", "invalid type: null, expected variant identifier at line 1 column 10"},
        {R"({"op":["newKey"]})",
         "invalid type: sequence, expected variant identifier at line 1 column 6"},
        {R"({"op":{}})", "invalid type: map, expected variant identifier at line 1 column 6"},
        {R"({"op":"newKey","op":"newKey"})", "duplicate field `op` at line 1 column 19"},
        {R"({"op":"newKey","op":5})", "duplicate field `op` at line 1 column 19"},
        {R"({"x":1})", "missing field `op` at line 1 column 7"},
        {R"({"\u006fp":"newKey"})", "ok"},
        {R"({"Op":"newKey"})", "missing field `op` at line 1 column 15"},
        {R"([5])", "invalid type: integer `5`, expected variant identifier at line 1 column 2"},
        {R"(["wIf","k"])", "unknown variant `wIf`, expected " + all_ops + " at line 1 column 6"},
        // Reading the text comes first: a bad op wins over a later syntax fault and field faults.
        {R"({"op":"nope",)",
         "unknown variant `nope`, expected " + all_ops + " at line 1 column 12"},
        {R"({"key":5,"op":"keyInfo","x":)", "EOF while parsing a value at line 1 column 28"},
    });
}

TEST(DecodeRequest, ObjectSyntax) {
    expect_outcomes({
        {R"({"op":"newKey",})", "trailing comma at line 1 column 16"},
        {R"({"op":"newKey" "x":1})", "expected `,` or `}` at line 1 column 16"},
        {R"({"op" "newKey"})", "expected `:` at line 1 column 7"},
        {R"({5:1})", "key must be a string at line 1 column 2"},
        {R"({"op":"newKey")", "EOF while parsing an object at line 1 column 14"},
        {R"({"op":"new)", "EOF while parsing a string at line 1 column 10"},
        {R"({"op":"newKey","x":[1,]})", "trailing comma at line 1 column 23"},
        {R"({"op":"newKey","x":[1 2]})", "expected `,` or `]` at line 1 column 23"},
        {R"({"op":"newKey","x":[1)", "EOF while parsing a list at line 1 column 21"},
        {R"({"op":"newKey","x":"\q"})", "invalid escape at line 1 column 22"},
        {R"({"op":"newKey","x":"\u12g4"})", "invalid escape at line 1 column 25"},
        {"{\"op\":\"newKey\",\"x\":\"a\tb\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 22"},
        {R"({"op":"newKey","x":01})", "invalid number at line 1 column 21"},
        {R"({"op":"newKey","x":-})", "invalid number at line 1 column 21"},
        {R"({"op":"newKey","x":1.})", "invalid number at line 1 column 22"},
        {R"({"op":"newKey","x":1e})", "invalid number at line 1 column 22"},
        {R"({"op":"newKey","x":+1})", "expected value at line 1 column 20"},
        {R"({"op":"newKey","x":1e400})", "number out of range at line 1 column 24"},
        {R"({"op":"newKey","x":-1e400})", "number out of range at line 1 column 25"},
        {R"({"op":"newKey","x":1e-400})", "ok"},
        {R"({"op":"newKey","x":"\ud800"})",
         "lone leading surrogate in hex escape at line 1 column 26"},
        {R"({"op":"newKey","x":"\ud800\u0041"})",
         "lone leading surrogate in hex escape at line 1 column 32"},
        {R"({"op":"newKey","x":"\udc00"})", "invalid unicode code point at line 1 column 26"},
        {R"({"op":"newKey","x":"\ud83d\ude00 \u0000 \/"})", "ok"},
        {"{\n\"op\":\"newKey\",\n\"x\":tru}", "expected ident at line 3 column 8"},
    });
}

// Field faults are found after the whole text has been read, so these messages have no line or
// column. A known member given twice is an error even if both values are null, whereas unknown
// members may repeat. In `"amount":5,"fromAddress":7` the message names 5, because members are
// taken in the order of the text and not of the struct.
TEST(DecodeRequest, MemberForm) {
    // Nested structs accept the array form as well, which is why `"versions":[]` fails on its
    // length and not on its type. `data` is plain text at this stage, so an empty string passes.
    expect_outcomes({
        // newKey skips every other member, whatever it holds.
        {R"({"op":"newKey","key":5,"key":[],"versions":"x"})", "ok"},
        {R"({"key":"k","op":"keyInfo"})", "ok"},
        {R"({"op":"keyInfo"})", "missing field `key`"},
        {R"({"op":"keyInfo","key":null})", "invalid type: null, expected a string"},
        {R"({"op":"keyInfo","key":"k","versions":null,"versions":null})",
         "duplicate field `versions`"},
        {R"({"op":"keyInfo","key":"k","Key":1,"x":1,"x":2})", "ok"},
        {R"({"op":"keyInfo","key":"k","versions":"x"})",
         "invalid type: string \"x\", expected struct Versions"},
        {R"({"op":"keyInfo","key":"k","versions":[]})",
         "invalid length 0, expected struct Versions with 4 elements"},
        {R"({"op":"depositAddress","address":"a","signers":5})",
         "invalid type: integer `5`, expected struct Signers"},
        // The earlier member's failure wins; value failures come before missing fields.
        {R"({"op":"planPayment","fromAddress":"a","utxos":[],"rawTxs":{}})",
         "missing field `toAddress`"},
        {R"({"op":"planPayment","fromAddress":"a","utxos":{},"rawTxs":{}})",
         "invalid type: map, expected a sequence"},
        {R"({"op":"planPayment","amount":5,"fromAddress":7})",
         "invalid type: integer `5`, expected a string"},
        {R"({"op":"planPayment","fromAddress":"a","utxos":[],"rawTxs":[],"toAddress":"b","amount":"1"})",
         "invalid type: sequence, expected a map"},
        {R"({"op":"planPayment","fromAddress":"a","utxos":[],"rawTxs":{},"toAddress":"b","amount":5})",
         "invalid type: integer `5`, expected a string"},
        {R"({"op":"planPayment","fromAddress":"a","utxos":[],"rawTxs":{},"toAddress":"b","amount":"1","data":""})",
         "ok"},
        {R"({"op":"buildSweepSession","session":"s","inputs":[],"rawTxs":{},"toAddress":"t"})",
         "missing field `unsignedHex`"},
        {R"({"op":"buildSweep","inputs":[],"keys":[],"rawTxs":{},"toAddress":"t"})", "ok"},
        {R"({"op":"addressesForKey","key":"k","compressed":1})",
         "invalid type: integer `1`, expected a boolean"},
    });
}

// Integers that fit neither unsigned nor signed 64 bits are read as floating point, so
// 18446744073709551616 fails as a wrong type while -1 fails as a wrong value. A fraction or an
// exponent also makes a number floating point, even if it is whole: 1e2 is reported as `100.0`.
// `-0` is treated the same way. For `gap` the limit is 32 bits, and 4294967296 is still an
// integer, so it fails as a value.
TEST(DecodeRequest, Numbers) {
    expect_outcomes({
        {R"({"op":"formatLtc","litoshis":18446744073709551615})", "ok"},
        {R"({"op":"formatLtc","litoshis":0})", "ok"},
        {R"({"op":"formatLtc","litoshis":18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {R"({"op":"formatLtc","litoshis":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"op":"formatLtc","litoshis":-9223372036854775808})",
         "invalid value: integer `-9223372036854775808`, expected u64"},
        {R"({"op":"formatLtc","litoshis":-9223372036854775809})",
         "invalid type: floating point `-9.223372036854776e18`, expected u64"},
        {R"({"op":"formatLtc","litoshis":-0})",
         "invalid type: floating point `-0.0`, expected u64"},
        {R"({"op":"formatLtc","litoshis":1.5})",
         "invalid type: floating point `1.5`, expected u64"},
        {R"({"op":"formatLtc","litoshis":1.0})",
         "invalid type: floating point `1.0`, expected u64"},
        {R"({"op":"formatLtc","litoshis":1e2})",
         "invalid type: floating point `100.0`, expected u64"},
        {R"({"op":"formatLtc","litoshis":"5"})", "invalid type: string \"5\", expected u64"},
        {R"({"op":"formatLtc","litoshis":true})", "invalid type: boolean `true`, expected u64"},
        {R"({"op":"formatLtc","litoshis":"a\"b\\c\nd"})",
         "invalid type: string \"a\\\"b\\\\c\\nd\", expected u64"},
        {R"({"op":"openWalletDat","path":"p","gap":4294967295})", "ok"},
        {R"({"op":"openWalletDat","path":"p","gap":4294967296})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"op":"openWalletDat","path":"p","gap":-3})",
         "invalid value: integer `-3`, expected u32"},
        {R"({"op":"planSweep","inputs":[],"keys":[],"rawTxs":{},"toAddress":"t","feeRate":2.5})",
         "invalid type: floating point `2.5`, expected u64"},
    });
}

// The array form is positional, and the lengths in its messages leave out the op. Optional fields
// need a place too: `["keyInfo","k"]` is too short, and a null in the second place completes it. A
// wrong value is reported before a missing one, so `["keyInfo",5]` complains about the 5.
TEST(DecodeRequest, ArrayForm) {
    expect_outcomes({
        {R"(["newKey"])", "ok"},
        {R"(["newKey",1])", "invalid length 1, expected 0 elements in sequence"},
        {R"(["parseKey"])",
         "invalid length 0, expected struct variant Request::ParseKey with 1 element"},
        {R"(["parseKey","a","b"])", "invalid length 2, expected 1 element in sequence"},
        {R"(["keyInfo","k"])",
         "invalid length 1, expected struct variant Request::KeyInfo with 2 elements"},
        {R"(["keyInfo","k",null])", "ok"},
        {R"(["keyInfo",5])", "invalid type: integer `5`, expected a string"},
        {R"(["keyInfo","k",[48,50,176,"ltc"],1])",
         "invalid length 3, expected 2 elements in sequence"},
        {R"(["keyInfo" , "k" , null ,])", "trailing comma at line 1 column 26"},
        {R"(["keyInfo","k")", "EOF while parsing a list at line 1 column 14"},
        {R"([)", "EOF while parsing a list at line 1 column 1"},
    });
}

// The index is the position of the alternative in the Request variant. Reordering or inserting
// alternatives changes it, so this table has to follow the variant's order.
TEST(DecodeRequest, EveryKindDecodesToItsIndex) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {R"({"op":"newKey"})", 0},
        {R"({"op":"parseKey","text":"t"})", 1},
        {R"({"op":"keyInfo","key":"k"})", 2},
        {R"({"op":"wif","key":"k"})", 3},
        {R"({"op":"decodeAddress","address":"a"})", 4},
        {R"({"op":"depositAddress","address":"a","signers":[1,["k"]]})", 5},
        {R"({"op":"pegOutData","address":"a"})", 6},
        {R"({"op":"parseLtc","text":"1.5"})", 7},
        {R"({"op":"formatLtc","litoshis":5})", 8},
        {R"({"op":"planPayment","fromAddress":"a","utxos":[],"rawTxs":{},"toAddress":"b","amount":"1"})",
         9},
        {R"({"op":"decodeTx","hex":"00"})", 10},
        {R"({"op":"buildPayment","key":"k","utxos":[],"rawTxs":{},"toAddress":"b","amount":"1"})",
         11},
        {R"({"op":"addressesForKey","key":"k","compressed":true})", 12},
        {R"({"op":"planSweep","inputs":[],"keys":[],"rawTxs":{},"toAddress":"t"})", 13},
        {R"({"op":"inspectWalletDat","path":"p"})", 14},
        {R"({"op":"openWalletDat","path":"p"})", 15},
        {R"({"op":"planSweepSession","session":"s","inputs":[],"rawTxs":{},"toAddress":"t"})", 16},
        {R"({"op":"buildSweepSession","session":"s","inputs":[],"rawTxs":{},"toAddress":"t","unsignedHex":"u"})",
         17},
        {R"({"op":"closeSession","session":"s"})", 18},
        {R"({"op":"buildSweep","inputs":[],"keys":[],"rawTxs":{},"toAddress":"t"})", 19},
        {R"({"op":"cancelAttempt","attempt":"a"})", 20},
    };
    for (const auto& [text, index] : cases) {
        auto request = decode(text);
        // ASSERT ends the test on a failed decode, since the next line reads through the result.
        ASSERT_TRUE(request) << text << ": " << request.error();
        EXPECT_EQ(request->index(), index) << text;
    }
}

// An attempt id is 1 to 64 characters (not bytes); maxAddresses is at least 1.
TEST(DecodeRequest, AttemptAndMaxAddresses) {
    // The euro sign takes 3 bytes in UTF-8, so this text is 192 bytes but 64 characters and must
    // be accepted. A limit counted in bytes would refuse it.
    const std::string sixty_four_euros = [] {
        std::string text;
        for (int i = 0; i < 64; ++i) text += "\u20ac";
        return text;
    }();
    // Both ends of the attempt length are tried: 64 passes, while 65 and 0 are refused with the
    // length they had. For maxAddresses, -3 fails as not being a u64 before the minimum of 1 is
    // considered, so its message differs from the one for 0.
    expect_outcomes({
        {R"({"op":"openWalletDat","path":"p","attempt":"x","maxAddresses":1})", "ok"},
        {R"({"op":"inspectWalletDat","path":"p","attempt":")" + sixty_four_euros + "\"}", "ok"},
        {R"({"op":"cancelAttempt","attempt":")" + std::string(64, 'a') + "\"}", "ok"},
        {R"({"op":"cancelAttempt","attempt":")" + std::string(65, 'a') + "\"}",
         "invalid length 65, expected 1 to 64 characters"},
        {R"({"op":"cancelAttempt","attempt":""})", "invalid length 0, expected 1 to 64 characters"},
        {R"({"op":"cancelAttempt"})", "missing field `attempt`"},
        {R"({"op":"openWalletDat","path":"p","maxAddresses":0})",
         "invalid value: integer `0`, expected at least 1"},
        {R"({"op":"openWalletDat","path":"p","maxAddresses":-3})",
         "invalid value: integer `-3`, expected u64"},
    });
    auto request =
        decode(R"({"op":"openWalletDat","path":"p","attempt":"t1","maxAddresses":25000})");
    ASSERT_TRUE(request) << request.error();
    // std::get throws if the request holds another alternative, so a wrong kind fails the test
    // here.
    const auto& open = std::get<dwc::requests::OpenWalletDat>(*request);
    EXPECT_EQ(open.attempt, std::optional<std::string>("t1"));
    EXPECT_EQ(open.max_addresses, std::optional<std::uint64_t>(25000));
}

// The members are given out of order, with `op` third, to show that position does not matter in
// the object form.
TEST(DecodeRequest, FieldsHoldTheGivenValues) {
    auto request =
        decode(R"({"feeRate":0,"amount":"1000","op":"planPayment","fromAddress":"ltc1\u0071a",)"
               R"("utxos":[["t",1,"5","s",-5]],"rawTxs":{"t":"01","t":"02"},"toAddress":"b",)"
               R"("data":null,"versions":{"hrp":"","p2pkh":1,"p2sh":2,"wif":3}})");
    ASSERT_TRUE(request) << request.error();
    const auto& plan = std::get<dwc::requests::PlanPayment>(*request);
    EXPECT_EQ(plan.from_address, "ltc1qa");
    ASSERT_EQ(plan.utxos.size(), 1u);
    // The utxo was given as an array, so its five values fill the struct in order, and the last
    // one may be negative.
    EXPECT_EQ(plan.utxos[0], (dwc::Utxo{"t", 1, "5", "s", -5}));
    // "t" appears twice in rawTxs. Repeated keys are allowed in this map, unlike repeated fields,
    // and the later value "02" replaces "01".
    EXPECT_EQ(plan.raw_txs, (dwc::RawTxs{{"t", "02"}}));
    EXPECT_EQ(plan.to_address, "b");
    EXPECT_EQ(plan.amount, "1000");
    EXPECT_FALSE(plan.data.has_value());
    // The text names hrp first, but the struct holds it last, so the values must be matched by
    // name.
    EXPECT_EQ(plan.versions, (dwc::Versions{1, 2, 3, ""}));
    // A fee rate of 0 is a given value and must not be mistaken for an absent one.
    EXPECT_EQ(plan.fee_rate, std::optional<std::uint64_t>(0));
}

TEST(DecodeRequest, OptionalFieldsAbsentOrNullAreAbsentAndEmptyTextIsPresent) {
    auto absent =
        decode(R"({"op":"buildSweep","inputs":[],"keys":[],"rawTxs":{},"toAddress":"t"})");
    // The array form cannot leave out a field, so null stands in for the two optional ones before
    // the final unsigned hex.
    auto null = decode(R"(["buildSweep",[[ "x",0,7]],[["k",false]],{},"t",null,null,""])");
    ASSERT_TRUE(absent) << absent.error();
    ASSERT_TRUE(null) << null.error();
    const auto& a = std::get<dwc::requests::BuildSweep>(*absent);
    const auto& n = std::get<dwc::requests::BuildSweep>(*null);
    EXPECT_FALSE(a.fee_rate || a.versions || a.unsigned_hex);
    EXPECT_FALSE(n.fee_rate || n.versions);
    // Empty text counts as present, so callers can tell it apart from null.
    EXPECT_EQ(n.unsigned_hex, std::optional<std::string>(""));
    EXPECT_EQ(n.inputs, (std::vector<dwc::SweepInput>{{"x", 0, 7}}));
    ASSERT_EQ(n.keys.size(), 1u);
    EXPECT_EQ(n.keys[0].key.view(), "k");
    EXPECT_FALSE(n.keys[0].compressed);
}

TEST(DecodeRequest, SecretTextsAreHeld) {
    auto open = decode(R"({"op":"openWalletDat","path":"/w","passphrase":"p\u00e4ss","gap":0})");
    ASSERT_TRUE(open) << open.error();
    const auto& o = std::get<dwc::requests::OpenWalletDat>(*open);
    ASSERT_TRUE(o.passphrase.has_value());
    EXPECT_EQ(o.passphrase->view(), "p\xC3\xA4ss");
    EXPECT_EQ(o.gap, std::optional<std::uint32_t>(0));

    auto parse = decode(R"(["parseKey"," T6Vx "])");
    ASSERT_TRUE(parse) << parse.error();
    // The surrounding spaces are kept, so the decoder passes the key text on untrimmed.
    EXPECT_EQ(std::get<dwc::requests::ParseKey>(*parse).text.view(), " T6Vx ");
}

}  // namespace
