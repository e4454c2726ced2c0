/*
 * Drives the key, address, deposit, peg-out and amount requests through dwc_call and compares the
 * answers with fixed vectors. Most tests are tables run by expect_answers, where the answer must
 * match byte for byte, including member order. Tests that cannot know an answer beforehand parse
 * it and feed the result into another request, such as newKey into parseKey and keyInfo. The
 * shared constants describe one key, its hash and address, and a signer set, and later constants
 * are built from earlier ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dwc.h"

namespace {

// The answer text of one request, released as the application releases it.
std::string call(const std::string& request) {
    char* answer = dwc_call(request.c_str());
    // The text is copied out before dwc_free, which ends the life of the buffer.
    std::string text = answer;
    dwc_free(answer);
    return text;
}

std::string error(const std::string& message) {
    // dump() escapes the message as JSON, so a message with quotes, such as invalid character "0",
    // can be written plainly in the tables.
    return nlohmann::json{{"error", message}}.dump();
}

// The smallest valid private key. h20 and key_one_address below are its public key hash and its
// main network address.
const std::string one = "0000000000000000000000000000000000000000000000000000000000000001";
const std::string vector_key = "44b78d45adc801a65949661d5df1c4a44f532cd422be413a505d776784ddbe25";
const std::string vector_wif = "T5MZ5z9WqJxzVxYyVPecTJUSDkzDWrUYe1JuSX2AqJ9jKmLJrvTE";
const std::string test_versions = R"({"p2pkh":111,"p2sh":58,"wif":239,"hrp":"tltc"})";
// Each signer key is a 02 or 03 prefix and 64 digits, which is 66 hex digits or 33 bytes, the size
// of a compressed public key.
const std::string k1 = "02" + std::string(64, '1');
const std::string k2 = "03" + std::string(64, '2');
const std::string k3 = "02" + std::string(64, '3');
// Built from k1 to k3, so it must stay below them: namespace-scope objects in a file are
// initialized in the order they are defined.
const std::string signers =
    R"({"required":2,"publicKeys":[")" + k1 + R"(",")" + k2 + R"(",")" + k3 + R"("]})";
const std::string h20 = "751e76e8199196d454941c45d1b3a323f1433bd6";
const std::string key_one_address = "ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9";

struct Case {
    std::string request;
    std::string answer;
};

// Answers are compared as text, so a change in member order or spacing fails even if the JSON
// means the same.
void expect_answers(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(call(c.request), c.answer) << c.request;
}

TEST(KeyRequests, NewKeyAnswersAFreshKeyThatTheOtherKindsTake) {
    const auto first = nlohmann::json::parse(call(R"({"op":"newKey"})"));
    const auto second = nlohmann::json::parse(call(R"({"op":"newKey"})"));
    // The answer must hold the key and nothing more.
    ASSERT_EQ(first.size(), 1u);
    const std::string key = first.at("key");
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(second.at("key"), key);
    // parseKey gives its result in lower-case hex, so a fresh key has to come back unchanged.
    EXPECT_EQ(call(R"({"op":"parseKey","text":")" + key + R"("})"), R"({"key":")" + key + R"("})");
    const auto info = nlohmann::json::parse(call(R"({"op":"keyInfo","key":")" + key + R"("})"));
    EXPECT_TRUE(info.at("address").get<std::string>().starts_with("ltc1q"));
}

TEST(KeyRequests, ParseKeyReadsHexAndWif) {
    // White space around the text is dropped, including the no-break space U+00A0, and upper-case
    // hex comes back in lower case. The range ends are tested from both sides: ...4140 is the
    // largest valid key, while ...4141, the order of the curve, and zero are refused. WIFs of both
    // networks are read without versions. A 0 is not a base58 character, so it is named in the
    // message, but changing the last E to F leaves valid characters and fails at the checksum.
    expect_answers({
        {R"({"op":"parseKey","text":" )" + one + R"(\n"})", R"({"key":")" + one + R"("})"},
        {R"({"op":"parseKey","text":"\u00a0FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140"})",
         R"({"key":"fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140"})"},
        {R"({"op":"parseKey","text":")" + vector_wif + R"("})",
         R"({"key":")" + vector_key + R"("})"},
        {R"({"op":"parseKey","text":"cQaeKQwuakynYD9iebyxsKiBKF8RT3G6zoqRNUDybMsAimANRypo"})",
         R"({"key":"597b8f070b98ee1f997fa3cb976466fa0e931256246b8c7177d2b067eed06ad7"})"},
        {R"({"op":"parseKey","text":")" + std::string(64, '0') + R"("})",
         error("not a valid private key")},
        {R"({"op":"parseKey","text":"fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141"})",
         error("not a valid private key")},
        {R"({"op":"parseKey","text":"6vqpCruyRS9bEY6ZVrL8S9EL5h2MnQZffzzqrpNP9i8YozvXTKs"})",
         error("this is an uncompressed-key WIF; export a compressed one")},
        {R"({"op":"parseKey","text":""})", error("too short")},
        {R"({"op":"parseKey","text":" \t "})", error("too short")},
        {R"({"op":"parseKey","text":"T5MZ5z9WqJxzVxYyVPecTJUSDkzDWrUYe1JuSX2AqJ9jKmLJrvT0"})",
         error("invalid character \"0\"")},
        {R"({"op":"parseKey","text":"T5MZ5z9WqJxzVxYyVPecTJUSDkzDWrUYe1JuSX2AqJ9jKmLJrvTF"})",
         error("checksum mismatch: check for a typo")},
    });
}

TEST(KeyRequests, KeyInfoAnswersAddressHashKeyAndScript) {
    const std::string info_one =
        R"({"address":")" + key_one_address + R"(","hash160":")" + h20 +
        R"(","publicKey":"0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798","script":"0014)" +
        h20 + R"("})";
    // Just the address depends on the network: hash, public key and script are the same as on the
    // main network.
    const std::string info_one_test =
        R"({"address":"tltc1qw508d6qejxtdg4y5r3zarvary0c5xw7klfsuq0","hash160":")" + h20 +
        R"(","publicKey":"0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798","script":"0014)" +
        h20 + R"("})";
    // The checks run in the order hex, length, range. 63 digits are an odd count and so not hex,
    // 62 digits are hex but 31 bytes, and 64 zeros pass both and fail as a key. Unlike parseKey,
    // this field is not trimmed and takes no WIF. The script is 0014 and the 20-byte hash.
    expect_answers({
        {R"({"op":"keyInfo","key":")" + one + R"("})", info_one},
        {R"({"op":"keyInfo","key":")" + one + R"(","versions":null})", info_one},
        {R"({"op":"keyInfo","key":")" + one + R"(","versions":)" + test_versions + "}",
         info_one_test},
        {R"({"op":"keyInfo","key":")" + std::string(63, '0') + R"(1"})", info_one},
        {R"({"op":"keyInfo","key":")" + std::string(63, 'a') + R"("})", error("key is not hex")},
        {R"({"op":"keyInfo","key":" )" + one + R"("})", error("key is not hex")},
        {R"({"op":"keyInfo","key":")" + vector_wif + R"("})", error("key is not hex")},
        {R"({"op":"keyInfo","key":")" + std::string(62, 'a') + R"("})",
         error("a private key is 32 bytes")},
        {R"({"op":"keyInfo","key":""})", error("a private key is 32 bytes")},
        {R"({"op":"keyInfo","key":")" + std::string(64, '0') + R"("})",
         error("not a valid private key")},
    });
}

TEST(KeyRequests, WifExportsTheCompressedFormThatParsesBack) {
    expect_answers({
        {R"({"op":"wif","key":")" + vector_key + R"("})", R"({"wif":")" + vector_wif + R"("})"},
        {R"({"op":"wif","key":"597B8F070B98EE1F997FA3CB976466FA0E931256246B8C7177D2B067EED06AD7","versions":)" +
             test_versions + "}",
         R"({"wif":"cQaeKQwuakynYD9iebyxsKiBKF8RT3G6zoqRNUDybMsAimANRypo"})"},
        {R"({"op":"wif","key":"0g"})", error("key is not hex")},
        {R"({"op":"wif","key":"00"})", error("a private key is 32 bytes")},
    });
    // The smallest and the largest valid key make the round trip, so leading zero bytes and high
    // values must both survive the encoding.
    for (const std::string& key :
         {one, std::string("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140")}) {
        const std::string wif =
            nlohmann::json::parse(call(R"({"op":"wif","key":")" + key + R"("})")).at("wif");
        EXPECT_EQ(call(R"({"op":"parseKey","text":")" + wif + R"("})"),
                  R"({"key":")" + key + R"("})");
    }
}

TEST(KeyRequests, DecodeAddressAnswersKindProgramAndScript) {
    const std::string p2tr_program =
        "0f14863d7c9720f4eb2840edec837d4be9af1b42c8ea9c72e2a8bc258805e149";
    // The script follows from the kind: 5120 and a 32-byte program for kind 4, 76a914...88ac
    // around the hash for kind 0, a914...87 for kind 1. The text is trimmed first. An address in a
    // known but unusable form gets a message of its own, so that the user learns what to enter
    // instead.
    expect_answers({
        {R"({"op":"decodeAddress","address":"ltc1ppu2gv0tujus0f6eggrk7eqmaf0567x6zer4fcuhz4z7ztzq9u9yseqxltc"})",
         R"({"kind":4,"program":")" + p2tr_program + R"(","script":"5120)" + p2tr_program +
             R"("})"},
        {R"({"op":"decodeAddress","address":" LT2KVaAy1ppRuxRgrS5RNU3vBsy7RibPeA\n"})",
         R"({"kind":0,"program":"558dbca7118cd5894502767c7b2ffc21a22f54db","script":"76a914558dbca7118cd5894502767c7b2ffc21a22f54db88ac"})"},
        {R"({"op":"decodeAddress","address":"QXaUgLHkZcbJb2j5XgMYzY8cF9YM48Y81Z","versions":)" +
             test_versions + "}",
         R"({"kind":1,"program":"7860667e60a6545e18e541984094b29c9c46991b","script":"a9147860667e60a6545e18e541984094b29c9c46991b87"})"},
        {R"({"op":"decodeAddress","address":"ltcmweb1qq"})",
         error("MWEB addresses aren't supported; use an ltc1 address")},
        {R"({"op":"decodeAddress","address":"3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy"})",
         error("this is the old 3... form of a P2SH address, which is also a Bitcoin address; use "
               "the M... form")},
        {R"({"op":"decodeAddress","address":"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4"})",
         error("address is for a different network")},
        {R"({"op":"decodeAddress","address":"ltc1zjwls6j8c4u"})",
         error("unsupported SegWit address")},
        {R"({"op":"decodeAddress","address":""})", error("too short")},
    });
}

TEST(KeyRequests, DepositAddressAnswersTheAddressAndItsWitnessScript) {
    // The script starts with a push of 21 bytes (15 in hex), the kind 02 and the 20-byte hash of
    // the address, which 75 then drops. What follows is a 2-of-3 multisig: 52, three 33-byte keys
    // each led by 21, then 53ae. The address is thus part of the script, and another one gives
    // another deposit address.
    const std::string redeem = "1502" + h20 + "755221" + k1 + "21" + k2 + "21" + k3 + "53ae";
    const std::string bad_signers = R"({"required":0,"publicKeys":[]})";
    // Signers in object and in array form must give the same deposit address. In the last two rows
    // "0" is half a byte and so not hex, while "00" is hex but too short for a compressed key.
    expect_answers({
        {R"({"op":"depositAddress","address":")" + key_one_address + R"(","signers":)" + signers +
             "}",
         R"({"address":"ltc1q7q79rpf98r07lxmax7wp92s6u3tylcl5ll9fdufa3hgxl4ul7qcq9rpkdz","redeemScript":")" +
             redeem + R"("})"},
        {R"({"op":"depositAddress","address":")" + key_one_address + R"(","signers":[2,[")" + k1 +
             R"(",")" + k2 + R"(",")" + k3 + R"("]]})",
         R"({"address":"ltc1q7q79rpf98r07lxmax7wp92s6u3tylcl5ll9fdufa3hgxl4ul7qcq9rpkdz","redeemScript":")" +
             redeem + R"("})"},
        // The address is decoded first, so its refusal wins over the signers'.
        {R"({"op":"depositAddress","address":"ltc1zjwls6j8c4u","signers":)" + bad_signers + "}",
         error("unsupported SegWit address")},
        {R"({"op":"depositAddress","address":")" + key_one_address + R"(","signers":)" +
             bad_signers + "}",
         error("invalid signer set")},
        {R"({"op":"depositAddress","address":")" + key_one_address +
             R"(","signers":{"required":1,"publicKeys":["0"]}})",
         error("signer key is not hex")},
        {R"({"op":"depositAddress","address":")" + key_one_address +
             R"(","signers":{"required":1,"publicKeys":["00"]}})",
         error("signer keys must be compressed")},
    });
    const auto test_net = nlohmann::json::parse(call(
        R"({"op":"depositAddress","address":"tltc1qw508d6qejxtdg4y5r3zarvary0c5xw7klfsuq0","signers":)" +
        signers + R"(,"versions":)" + test_versions + "}"));
    EXPECT_TRUE(test_net.at("address").get<std::string>().starts_with("tltc1q"));
    // The test address holds the same hash as key_one_address. The script takes in the kind and
    // hash and not the address text, so it equals the main network one.
    EXPECT_EQ(test_net.at("redeemScript"), redeem);
}

TEST(KeyRequests, PegOutDataAnswersTheWithdrawalInstruction) {
    // The data is a fixed four-byte start, one byte for the kind and then the program: 00 for the
    // L... address, 02 for ltc1q and 04 for ltc1p. The kind byte is the number decodeAddress
    // answers, as the shared L... and ltc1p addresses show.
    expect_answers({
        {R"({"op":"pegOutData","address":"LT2KVaAy1ppRuxRgrS5RNU3vBsy7RibPeA"})",
         R"({"data":"584a515400558dbca7118cd5894502767c7b2ffc21a22f54db"})"},
        {R"({"op":"pegOutData","address":")" + key_one_address + R"("})",
         R"({"data":"584a515402)" + h20 + R"("})"},
        {R"({"op":"pegOutData","address":"ltc1ppu2gv0tujus0f6eggrk7eqmaf0567x6zer4fcuhz4z7ztzq9u9yseqxltc"})",
         R"({"data":"584a5154040f14863d7c9720f4eb2840edec837d4be9af1b42c8ea9c72e2a8bc258805e149"})"},
        {R"({"op":"pegOutData","address":"ltcmweb1qq"})",
         error("MWEB addresses aren't supported; use an ltc1 address")},
    });
}

TEST(KeyRequests, ParseLtcAndFormatLtcConvertAmounts) {
    // One LTC is 100000000 litoshis, so 1.5 becomes 150000000 and 0.025 becomes 2500000. 84000000
    // LTC is still accepted and one litoshi more is refused, but formatLtc has no such limit and
    // takes the largest u64. Amounts leave parseLtc as strings and enter formatLtc as numbers. The
    // two are not exact inverses: formatLtc groups thousands with commas, which parseLtc refuses.
    expect_answers({
        {R"({"op":"parseLtc","text":"1.5"})", R"({"litoshis":"150000000"})"},
        {R"({"op":"parseLtc","text":" 0.025\n"})", R"({"litoshis":"2500000"})"},
        {R"({"op":"parseLtc","text":"84000000"})", R"({"litoshis":"8400000000000000"})"},
        {R"({"op":"parseLtc","text":"0"})", R"({"litoshis":"0"})"},
        {R"({"op":"parseLtc","text":"84000000.00000001"})", error("more than 84 million LTC")},
        {R"({"op":"parseLtc","text":"1,000"})", error("enter an amount like 0.025")},
        {R"({"op":"parseLtc","text":""})", error("enter an amount like 0.025")},
        {R"({"op":"formatLtc","litoshis":150000000})", R"({"ltc":"1.5"})"},
        {R"({"op":"formatLtc","litoshis":0})", R"({"ltc":"0"})"},
        {R"({"op":"formatLtc","litoshis":123456789012})", R"({"ltc":"1,234.56789012"})"},
        {R"({"op":"formatLtc","litoshis":18446744073709551615})",
         R"({"ltc":"184,467,440,737.09551615"})"},
    });
}

}  // namespace
