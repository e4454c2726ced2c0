/*
 * Checks the decoders that turn parsed JSON values into records, lists and maps, by their exact
 * failure messages and by the fields they fill. A text goes through held, which parses it, then
 * through a decoder, and outcome reduces the result to "ok" or the message. expect_outcomes runs a
 * table of such cases against one decoder. Records can come as an object with named members or as
 * an array in field order, so the tables mix both forms.
 */
#include <gtest/gtest.h>

#include <string>

#include "ffi/decode_records.h"
#include "ffi/json_reader.h"

namespace {

using dwc::JsonValue;

// A text that does not parse is recorded as a test failure and gives an empty JsonValue, so the
// remaining cases still run.
JsonValue held(std::string_view text) {
    dwc::JsonReader reader(text, 128);
    auto value = reader.read_value();
    EXPECT_TRUE(value) << text;
    return value ? std::move(*value) : JsonValue{};
}

// "ok" when the decoder accepts the JSON text, else its message.
template <typename T>
std::string outcome(kesto::Result<T> (*decode)(const JsonValue&), std::string_view text) {
    // Parsing and decoding are separate steps, so the messages compared here come from the decoder
    // and carry no line or column.
    auto decoded = decode(held(text));
    return decoded ? "ok" : decoded.error();
}

struct RecordCase {
    std::string json;
    std::string expected;
};

// T is deduced from the decoder passed in, so one helper serves records, lists and maps alike.
template <typename T>
void expect_outcomes(kesto::Result<T> (*decode)(const JsonValue&),
                     const std::vector<RecordCase>& cases) {
    // EXPECT rather than ASSERT lets the table run to its end, and the JSON text is printed to
    // show which row failed.
    for (const RecordCase& c : cases) EXPECT_EQ(outcome(decode, c.json), c.expected) << c.json;
}

TEST(Records, Utxo) {
    // An array that is too short is told the record's name and size, while one that is too long is
    // told just the count. Unknown members such as "note" are skipped and names are
    // case-sensitive, so "Txid" leaves txid missing. A repeated field is refused before its second
    // value is looked at. For numbers, 9223372036854775808 still fits u64 and is an integer out of
    // range for i64, but 18446744073709551616 (2^64) fits no integer type and is reported as
    // floating point, as is -0.
    expect_outcomes(
        dwc::decode_utxo,
        {
            {R"({"txid":"aa","vout":0,"value":"1000","script":"s","confirmations":3,"note":1})",
             "ok"},
            {R"(["aa",0,"1000","s",3])", "ok"},
            {R"(["aa",0,"1000","s"])", "invalid length 4, expected struct Utxo with 5 elements"},
            {R"(["aa",0,"1000","s",3,true])", "invalid length 6, expected 5 elements in sequence"},
            {R"([5])", "invalid type: integer `5`, expected a string"},
            {R"(5)", "invalid type: integer `5`, expected struct Utxo"},
            {R"("x")", "invalid type: string \"x\", expected struct Utxo"},
            {R"({"txid":"aa","vout":0,"value":1000,"script":"s","confirmations":3})",
             "invalid type: integer `1000`, expected a string"},
            {R"({"vout":-1})", "invalid value: integer `-1`, expected u32"},
            {R"({"vout":4294967295,"txid":"a","value":"","script":"","confirmations":0})", "ok"},
            {R"({"vout":4294967296})", "invalid value: integer `4294967296`, expected u32"},
            {R"({"vout":1.0})", "invalid type: floating point `1.0`, expected u32"},
            {R"({"vout":-0})", "invalid type: floating point `-0.0`, expected u32"},
            {R"({"vout":true})", "invalid type: boolean `true`, expected u32"},
            {R"({"vout":"0"})", "invalid type: string \"0\", expected u32"},
            {R"(["aa",0,"1",  "s",-5])", "ok"},
            {R"(["aa",0,"1","s",-9223372036854775808])", "ok"},
            {R"(["aa",0,"1","s",9223372036854775807])", "ok"},
            {R"(["aa",0,"1","s",9223372036854775808])",
             "invalid value: integer `9223372036854775808`, expected i64"},
            {R"(["aa",0,"1","s",18446744073709551616])",
             "invalid type: floating point `1.8446744073709552e19`, expected i64"},
            {R"(["aa",0,"1","s",-9223372036854775809])",
             "invalid type: floating point `-9.223372036854776e18`, expected i64"},
            {R"({"txid":"aa","txid":5})", "duplicate field `txid`"},
            {R"({"txid":null})", "invalid type: null, expected a string"},
            {R"({"Txid":"aa","vout":0,"value":"1","script":"s","confirmations":1})",
             "missing field `txid`"},
            {R"({"txid":"aa","value":"1","script":"s"})", "missing field `vout`"},
            // A value failure comes before a missing field, and the earlier member's before a later
            // one's.
            {R"({"confirmations":"x","vout":"y"})", "invalid type: string \"x\", expected i64"},
        });
}

TEST(Records, UtxoFieldsInBothForms) {
    // The members are in reverse order and the values all differ, so a field filled from the wrong
    // member would show up.
    const auto object = dwc::decode_utxo(
        held(R"({"confirmations":-5,"script":"s","value":"1000","vout":7,"txid":"aa"})"));
    const auto array = dwc::decode_utxo(held(R"(["aa",7,"1000","s",-5])"));
    ASSERT_TRUE(object);
    ASSERT_TRUE(array);
    EXPECT_EQ(*object, (dwc::Utxo{"aa", 7, "1000", "s", -5}));
    // Comparing the array with the object, already checked against the literal, ties both forms to
    // the same record.
    EXPECT_EQ(*array, *object);
}

TEST(Records, Versions) {
    // Missing fields are reported in the order p2pkh, p2sh, wif, hrp, so {} names p2pkh and
    // {"p2pkh":48} names p2sh. The three numbers must fit 0 to 255: 255 and 0 pass, 256 and -1 do
    // not. An empty hrp is accepted at this stage.
    expect_outcomes(
        dwc::decode_versions,
        {
            {R"({})", "missing field `p2pkh`"},
            {R"({"p2pkh":48})", "missing field `p2sh`"},
            {R"({"p2pkh":256})", "invalid value: integer `256`, expected u8"},
            {R"({"p2pkh":-1})", "invalid value: integer `-1`, expected u8"},
            {R"({"p2pkh":255,"p2sh":0,"wif":1,"hrp":""})", "ok"},
            {R"([])", "invalid length 0, expected struct Versions with 4 elements"},
            {R"([48,50,176,"ltc",1])", "invalid length 5, expected 4 elements in sequence"},
            {R"([48,50,176,5])", "invalid type: integer `5`, expected a string"},
            {R"(null)", "invalid type: null, expected struct Versions"},
        });
    const auto versions =
        dwc::decode_versions(held(R"({"wif":239,"hrp":"tltc","p2sh":58,"p2pkh":111})"));
    ASSERT_TRUE(versions);
    // Ties the values 111, 58, 239 and "tltc" to the built-in test network record, whatever order
    // the members come in.
    EXPECT_EQ(*versions, dwc::litecoin_test_versions());
}

TEST(Records, Signers) {
    // The decoder checks shape and not meaning, so an empty key list passes. In the array form
    // position decides the field: [[],2] fails because its first element must be the u8 required.
    expect_outcomes(
        dwc::decode_signers,
        {
            {R"({"publicKeys":["k"]})", "missing field `required`"},
            {R"({})", "missing field `required`"},
            {R"({"required":2,"publicKeys":{}})", "invalid type: map, expected a sequence"},
            {R"({"required":2,"publicKeys":[2]})", "invalid type: integer `2`, expected a string"},
            {R"({"required":2,"publicKeys":[]})", "ok"},
            {R"([2])", "invalid length 1, expected struct Signers with 2 elements"},
            {R"([[],2])", "invalid type: sequence, expected u8"},
            {R"(true)", "invalid type: boolean `true`, expected struct Signers"},
        });
    const auto signers = dwc::decode_signers(held(R"([2, ["k1", "k2", "k3"]])"));
    ASSERT_TRUE(signers);
    // The keys must keep the order they were given in.
    EXPECT_EQ(*signers, (dwc::Signers{2, {"k1", "k2", "k3"}}));
}

TEST(Records, SweepAndSessionInputs) {
    // 18446744073709551615 is the largest 64-bit index and is accepted. A keyRef in place of
    // keyIndex counts as an unknown member, so the failure is the missing keyIndex and not the
    // wrong name.
    expect_outcomes(
        dwc::decode_sweep_input,
        {
            {R"({"txid":"a","vout":1,"keyIndex":18446744073709551615})", "ok"},
            {R"({"txid":"a","vout":1,"keyIndex":-1})",
             "invalid value: integer `-1`, expected usize"},
            {R"({"txid":"a","vout":1,"keyIndex":1.5})",
             "invalid type: floating point `1.5`, expected usize"},
            {R"({"txid":"a","vout":1,"keyRef":0})", "missing field `keyIndex`"},
            {R"(["a",1])", "invalid length 2, expected struct SweepInput with 3 elements"},
            {R"(7)", "invalid type: integer `7`, expected struct SweepInput"},
        });
    // The mirror of the sweep table: here keyRef is required and keyIndex is the unknown member.
    // The two records have the same shape and differ in this name, so mixing up their decoders
    // would fail here.
    expect_outcomes(dwc::decode_session_input,
                    {
                        {R"({"txid":"a","vout":1,"keyRef":3})", "ok"},
                        {R"({"txid":"a","vout":1,"keyIndex":0})", "missing field `keyRef`"},
                        {R"(["a",1,-2])", "invalid value: integer `-2`, expected usize"},
                        {R"(["a",1,2,3])", "invalid length 4, expected 3 elements in sequence"},
                        {R"({})", "missing field `txid`"},
                        {R"([])", "invalid length 0, expected struct SessionInput with 3 elements"},
                        {R"("a")", "invalid type: string \"a\", expected struct SessionInput"},
                    });
    const auto input =
        dwc::decode_sweep_input(held(R"({"keyIndex":18446744073709551615,"vout":2,"txid":"t"})"));
    ASSERT_TRUE(input);
    // A detour through a double would round this index up to 18446744073709551616, so an exact
    // match shows that it stayed an integer.
    EXPECT_EQ(*input, (dwc::SweepInput{"t", 2, 18446744073709551615u}));
}

TEST(Records, ImportedKey) {
    // A boolean must be a JSON true or false: neither 1 nor the string "true" is converted.
    expect_outcomes(
        dwc::decode_imported_key,
        {
            {R"({"key":"ab","compressed":true})", "ok"},
            {R"({"key":"ab","compressed":1})", "invalid type: integer `1`, expected a boolean"},
            {R"({"key":"ab","compressed":"true"})",
             "invalid type: string \"true\", expected a boolean"},
            {R"({"compressed":false})", "missing field `key`"},
            {R"(["ab"])", "invalid length 1, expected struct ImportedKey with 2 elements"},
            {R"(["ab",false,1])", "invalid length 3, expected 2 elements in sequence"},
            {R"({})", "missing field `key`"},
            {R"(null)", "invalid type: null, expected struct ImportedKey"},
        });
    const auto key = dwc::decode_imported_key(held(R"(["AbC",false])"));
    ASSERT_TRUE(key);
    // The key text is kept as written, with its upper and lower case, because decoding does not
    // interpret it. It is read through view() for the comparison.
    EXPECT_EQ(key->key.view(), "AbC");
    EXPECT_FALSE(key->compressed);
}

TEST(Records, Lists) {
    // A list passes on the failure of its first bad element, worded as for a single record and
    // without an index. In the last row the first element is good and the -1 in the second decides
    // the outcome.
    expect_outcomes(dwc::decode_utxos,
                    {
                        {R"([])", "ok"},
                        {R"({})", "invalid type: map, expected a sequence"},
                        {R"([5])", "invalid type: integer `5`, expected struct Utxo"},
                        {R"([["a",0,"1","s",1],["a",-1,"1","s",1]])",
                         "invalid value: integer `-1`, expected u32"},
                    });
    expect_outcomes(dwc::decode_sweep_inputs,
                    {{R"(null)", "invalid type: null, expected a sequence"}});
    expect_outcomes(dwc::decode_session_inputs, {{R"([{}])", "missing field `txid`"}});
    // One list may hold both forms: the array element passes, and the object after it fails for
    // want of compressed.
    expect_outcomes(dwc::decode_imported_keys,
                    {{R"([["k",true],{"key":"k"}])", "missing field `compressed`"}});

    const auto utxos = dwc::decode_utxos(held(
        R"([["b",1,"2","s",3],{"txid":"a","vout":0,"value":"1","script":"t","confirmations":0}])"));
    ASSERT_TRUE(utxos);
    // Elements stay in input order, "b" before "a", with no sorting by txid or vout.
    EXPECT_EQ(*utxos, (std::vector<dwc::Utxo>{{"b", 1, "2", "s", 3}, {"a", 0, "1", "t", 0}}));
}

TEST(Records, RawTxs) {
    // A map has no array form, so even an empty array is refused, while an empty object is a valid
    // empty map. One bad value fails the whole map, as the null after a good "ab" shows.
    expect_outcomes(dwc::decode_raw_txs,
                    {
                        {R"({})", "ok"},
                        {R"([])", "invalid type: sequence, expected a map"},
                        {R"({"ab":1})", "invalid type: integer `1`, expected a string"},
                        {R"({"ab":"01","cd":null})", "invalid type: null, expected a string"},
                    });
    const auto raw = dwc::decode_raw_txs(held(R"({"ab":"01","AB":"03","ab":"02"})"));
    ASSERT_TRUE(raw);
    // Unlike a record field, a repeated key is not refused: the later "02" replaces "01". Keys
    // differing in case stay apart, so "AB" is an entry of its own.
    EXPECT_EQ(*raw, (dwc::RawTxs{{"ab", "02"}, {"AB", "03"}}));
}

}  // namespace
