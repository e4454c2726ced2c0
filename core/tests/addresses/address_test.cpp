/*
 * Pins how address text is read and written: the destination a good text gives, the message a bad
 * one gets, and which rule speaks first when a text breaks several. Tables of text and message run
 * through expect_refusals into decode_address, while the lower layers (segwit_decode,
 * base58check_decode, check_address_case and Destination::make) are also called directly. Small
 * helpers build texts with one chosen defect and everything else in order. Messages are compared
 * as whole strings, so a changed wording or a changed order of checks fails here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/encoding/base58.h"
#include "common/encoding/bech32.h"
#include "common/encoding/hex.h"
#include "lib/destination.h"

namespace dwc {
namespace {

const Versions main_net = litecoin_main_versions();

// Known Litecoin main-network addresses of each kind.
const std::string p2pkh = "LT2KVaAy1ppRuxRgrS5RNU3vBsy7RibPeA";
const std::string p2sh = "MHrYRxAiMNBTku3eoDHwhA1LQGDjUStZW2";
const std::string p2wpkh = "ltc1qhdhvrwe6rgqns8fz28tee0hphr5x7ulw5exv4w";
const std::string p2wsh = "ltc1qa9dykljtgeayhm8ygx25sc22p0wzgudpe4hw9dyvaz0ye3j5kduq9mf68z";
const std::string p2tr = "ltc1ppu2gv0tujus0f6eggrk7eqmaf0567x6zer4fcuhz4z7ztzq9u9yseqxltc";
// Bitcoin main-network addresses: P2PKH (version 0), P2SH (version 5), P2WPKH.
const std::string bitcoin_p2pkh = "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2";
const std::string bitcoin_p2sh = "3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy";
const std::string bitcoin_p2wpkh = "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4";

// The version byte comes first and 0x5a fills the rest, so base58check(0x30, 19) encodes 20 bytes.
// The encoder adds a correct checksum, which leaves the version or the length as the only thing to
// refuse.
std::string base58check(std::uint8_t version, std::size_t payload_length) {
    std::vector<std::uint8_t> bytes(payload_length + 1, 0x5a);
    bytes[0] = version;
    return kesto::base58check_encode(bytes);
}

// A segwit address whose checksum uses the given constant, right or wrong for its version.
std::string segwit_with_constant(const std::string& hrp, std::uint8_t version,
                                 const std::vector<std::uint8_t>& program, std::uint32_t constant) {
    // The witness version is a 5-bit group of its own and must not go through convert_bits with
    // the program.
    std::vector<std::uint8_t> data{version};
    // Regroups bytes into 5-bit values, padding the last one: 20 bytes are 160 bits and give 32
    // groups, while 32 bytes are 256 bits and give 52 groups with 4 padding bits.
    const auto groups = kesto::bech32::convert_bits(program, 8, 5, true);
    data.insert(data.end(), groups->begin(), groups->end());
    std::vector<std::uint8_t> checked = kesto::bech32::hrp_expand(hrp);
    checked.insert(checked.end(), data.begin(), data.end());
    // Six zero groups hold the place of the checksum while polymod runs; without them the result
    // would not be the checksum of this text.
    checked.insert(checked.end(), 6, 0);
    // The constant is the only difference between bech32 and bech32m, so swapping it gives a text
    // that is well formed under the other variant.
    const std::uint32_t checksum = kesto::bech32::polymod(checked) ^ constant;
    std::string out = hrp + "1";
    for (const auto value : data) out.push_back(kesto::bech32::charset[value]);
    // Writes the 30-bit checksum from its highest group down: i = 0 shifts by 25 and i = 5 shifts
    // by 0.
    for (int i = 0; i < 6; ++i)
        out.push_back(kesto::bech32::charset[(checksum >> (5 * (5 - i))) & 0x1f]);
    return out;
}

// Changes ASCII letters only; digits and the bytes of UTF-8 characters stay as they are.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

struct Refusal {
    std::string text;
    std::string message;
};

// ASSERT_FALSE leaves this function at the first text that is wrongly accepted, because there is
// no error to compare then; the calling test still goes on. A wrong message only marks the case as
// failed, and the later ones still run.
void expect_refusals(const std::vector<Refusal>& cases, const Versions& versions = main_net) {
    for (const Refusal& c : cases) {
        const auto decoded = decode_address(c.text, versions);
        ASSERT_FALSE(decoded) << c.text;
        EXPECT_EQ(decoded.error(), c.message) << c.text;
    }
}

TEST(DecodeAddress, ReadsEveryKindWithItsScript) {
    struct Case {
        std::string text;
        // The number that Destination::make takes as well: 0 is p2pkh, 1 p2sh, 2 p2wpkh, 3 p2wsh
        // and 4 p2tr.
        std::uint8_t kind;
        std::string script;
    };
    // The upper-case row must give the script of its lower-case twin. The last two rows show that
    // blanks around the address are dropped, Unicode ones such as U+3000 and U+2028 included. In
    // the scripts, 0014 is witness version 0 with a push of 20 bytes, and 5120 is version 1 with a
    // push of 32.
    const std::vector<Case> cases = {
        {p2pkh, 0, "76a914558dbca7118cd5894502767c7b2ffc21a22f54db88ac"},
        {p2sh, 1, "a9146d328a5b2a20d943a641c8d29b6cc3c2d2df85d387"},
        {p2wpkh, 2, "0014bb6ec1bb3a1a01381d2251d79cbee1b8e86f73ee"},
        {upper(p2wpkh), 2, "0014bb6ec1bb3a1a01381d2251d79cbee1b8e86f73ee"},
        {p2wsh, 3, "0020e95a4b7e4b467a4bece4419548614a0bdc2471a1cd6ee2b48ce89e4cc654b378"},
        {p2tr, 4, "51200f14863d7c9720f4eb2840edec837d4be9af1b42c8ea9c72e2a8bc258805e149"},
        {" \t" + p2wpkh + "\r\n", 2, "0014bb6ec1bb3a1a01381d2251d79cbee1b8e86f73ee"},
        {"\u3000\u00a0" + p2pkh + "\u2028\u0085", 0,
         "76a914558dbca7118cd5894502767c7b2ffc21a22f54db88ac"},
    };
    for (const Case& c : cases) {
        const auto decoded = decode_address(c.text, main_net);
        ASSERT_TRUE(decoded) << c.text << ": " << decoded.error();
        EXPECT_EQ(decoded->kind(), c.kind) << c.text;
        EXPECT_EQ(kesto::hex_encode(decoded->pk_script()), c.script) << c.text;
    }
}

// "LtcMweb1qq" also mixes cases and "mweb1" has nothing after its separator, yet both get the MWEB
// message, so that check has to stay ahead of the case and length rules. Blanks are trimmed before
// it, as the tmweb1 row shows.
TEST(DecodeAddress, RefusesMwebBeforeAnythingElse) {
    const std::string mweb = "MWEB addresses aren't supported; use an ltc1 address";
    expect_refusals({
        {"ltcmweb1qqt9gq2v3l4h5yyhcgf6dzr5c8jjmx7dmaep2vym9axzayq2myzm5qsvd9xqvqvqfqq", mweb},
        {"LTCMWEB1QQT9GQ2V3L4H5YYHCGF6DZR5C8JJMX7DMAEP2VYM9AXZAYQ2MYZM5QSVD9XQVQVQFQQ", mweb},
        {"LtcMweb1qq", mweb},
        {"  tmweb1qq\n", mweb},
        {"mweb1", mweb},
    });
    // Without the separator, or with other letters before it, the text is read on.
    expect_refusals({{"ltcmweb", "invalid character \"l\""},
                     {"mwebx1qqqqqqqq", "address is for a different network"}});
}

TEST(DecodeAddress, RefusesInTheOrderOfItsRules) {
    const std::vector<std::uint8_t> hash20(20, 0x75);
    std::string flipped = p2wpkh;
    // Index 10 is the letter w, which becomes W. The arithmetic needs a lower-case letter at this
    // place; a digit would turn into some other character and test another rule.
    flipped[10] = static_cast<char>(flipped[10] - 'a' + 'A');
    std::string typo_bech32 = p2wpkh;
    // The new last character belongs to the bech32 alphabet, and the b put into the base58 text
    // below belongs to that one, so the checksum alone can object to either text.
    typo_bech32.back() = 'x';
    std::string typo_base58 = p2pkh;
    typo_base58[5] = 'b';
    // A row that breaks two rules fixes their order: the bc1qW508 text is both mixed-case and from
    // another network, and the case message wins. In the length rows 4 + 87 and 3 + 88 both make
    // 91 characters, one more than the 90 a bech32 text may have. In the last row five characters
    // follow the separator, fewer than the six of a checksum.
    expect_refusals({
        // Mixed case, both in the address's own network and in another.
        {flipped, "mixed-case address"},
        {"Ltc1qhdhvrwe6rgqns8fz28tee0hphr5x7ulw5exv4w", "mixed-case address"},
        {"bc1qW508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", "mixed-case address"},
        // The length limit, counted for this network and another.
        {"ltc1" + std::string(87, 'q'), "not a valid address"},
        {"bc1" + std::string(88, 'q'), "address is for a different network"},
        // Blanks inside are characters of the address.
        {"ltc1qhdhvrwe6rgqns8fz28 tee0hphr5x7ulw5exv4w", "invalid character in address"},
        {"ltc1qhdhvrwe6rgqns8fz28\ttee0hphr5x7ulw5exv4w", "invalid character in address"},
        // The old P2SH form, and other networks.
        {bitcoin_p2sh,
         "this is the old 3... form of a P2SH address, which is also a Bitcoin address; use the "
         "M... form"},
        {bitcoin_p2pkh, "address is for a different network"},
        {bitcoin_p2wpkh, "address is for a different network"},
        {upper(bitcoin_p2wpkh), "address is for a different network"},
        {"tltc1qpftpsvdn6mjp8celrkj0qxqy4jlapl959rlwg9", "address is for a different network"},
        {"mwXn5Vhicdav8Av3KMokx4YNuHoGRKxtWs", "address is for a different network"},
        // Checksums, including the wrong one of the two bech32 variants.
        {typo_bech32, "checksum mismatch: check for a typo"},
        {typo_base58, "checksum mismatch: check for a typo"},
        {segwit_with_constant("ltc", 0, hash20, kesto::bech32::bech32m_constant),
         "checksum mismatch: check for a typo"},
        {segwit_with_constant("ltc", 1, std::vector<std::uint8_t>(32, 1),
                              kesto::bech32::bech32_constant),
         "checksum mismatch: check for a typo"},
        // Witness versions and lengths the wallet does not pay to.
        {"ltc1zjwls6j8c4u", "unsupported SegWit address"},
        {kesto::bech32::segwit_encode("ltc", 0, std::vector<std::uint8_t>(25, 0)),
         "unsupported SegWit address"},
        {kesto::bech32::segwit_encode("ltc", 1, hash20), "unsupported SegWit address"},
        {kesto::bech32::segwit_encode("ltc", 16, hash20), "unsupported SegWit address"},
        {kesto::bech32::segwit_encode("ltc", 0, std::vector<std::uint8_t>(1, 0)),
         "not a valid address"},
        {kesto::bech32::segwit_encode("ltc", 2, std::vector<std::uint8_t>(41, 0)),
         "not a valid address"},
        // Base58Check payloads other than 20 bytes.
        {base58check(0x30, 19), "not an address"},
        {base58check(0x30, 21), "not an address"},
        {base58check(0x32, 32), "not an address"},
        {base58check(0x99, 20), "address is for a different network"},
        // Texts that are no address at all.
        {"", "too short"},
        {" \n", "too short"},
        {"1111", "too short"},
        {"LT2KVaAy1ppRuxRgrS5RNU3vBsy7RibPe0", "invalid character \"0\""},
        {"LT2KVaAy1ppRuxRgrS5RNU3vBsy7RibPeé", "not base58"},
        {"ltc1", "not a valid address"},
        {"ltc1qqqqq", "not a valid address"},
    });
}

TEST(DecodeAddress, UsesTheNetworkOfItsVersions) {
    const Versions test_net = litecoin_test_versions();
    // The 3... form gets its own message on the test network too, while main-network texts are
    // simply foreign there.
    expect_refusals(
        {
            {bitcoin_p2sh,
             "this is the old 3... form of a P2SH address, which is also a Bitcoin address; use "
             "the M... form"},
            {p2wpkh, "address is for a different network"},
            {p2pkh, "address is for a different network"},
        },
        test_net);
    // RefusesInTheOrderOfItsRules has this same text refused under the main-network versions, so
    // the versions passed in decide, not the text alone.
    EXPECT_EQ(decode_address("tltc1qpftpsvdn6mjp8celrkj0qxqy4jlapl959rlwg9", test_net)->kind(), 2);
    EXPECT_EQ(decode_address("QXaUgLHkZcbJb2j5XgMYzY8cF9YM48Y81Z", test_net)->kind(), 1);

    // A network whose P2SH prefix is 5 takes the 3... form as its own.
    const Versions bitcoin{0x00, 0x05, 0x80, "bc"};
    // With the other two networks this text is refused as the old form, so that message must
    // depend on the network's P2SH prefix and not just on the version byte 5.
    EXPECT_EQ(decode_address(bitcoin_p2sh, bitcoin)->kind(), 1);
    // When both prefixes are equal the text is read as P2PKH.
    const Versions same{0x30, 0x30, 0xb0, "ltc"};
    EXPECT_EQ(decode_address(p2pkh, same)->kind(), 0);
}

// Case is judged by the Unicode case mappings and lengths in characters, so text outside
// ASCII meets the same rule as ASCII would.
TEST(DecodeAddress, JudgesNonAsciiTextByCharacters) {
    // In the first and third rows the text is read as base58, and the first character outside that
    // alphabet is the one reported: the 0 in TEE0H for the upper-case text, the leading l for the
    // lower-case one. In "ltc1ééé" a count of bytes would find six after the separator, enough for
    // a checksum, so the row fails if lengths are taken in bytes.
    expect_refusals({
        // Upper-case ASCII with a lower-case letter outside it mixes cases: not a bech32 text.
        {upper(p2wpkh) + "é", "invalid character \"0\""},
        {p2wpkh + "é", "invalid character in address"},
        {p2wpkh + "É", "invalid character \"l\""},
        // 90 characters, 92 bytes: within the limit.
        {"ltc1" + std::string(84, 'q') + "éé", "invalid character in address"},
        // Three characters after the separator, six bytes.
        {"ltc1ééé", "not a valid address"},
        // A zero-width space is no white space.
        {"\u200b" + p2wpkh, "not base58"},
    });
    // É agrees with the upper-case text around it and is refused only as a character outside the
    // alphabet; é in the same place mixes the cases, and that is reported first.
    EXPECT_EQ(segwit_decode("LTC1QÉ" + std::string(10, 'Q'), "ltc").error(),
              "invalid character in address");
    EXPECT_EQ(segwit_decode("LTC1Qé" + std::string(10, 'Q'), "ltc").error(), "mixed-case address");
}

TEST(CheckAddressCase, HoldsUnlessCasesMix) {
    EXPECT_TRUE(check_address_case("ltc1qabc"));
    EXPECT_TRUE(check_address_case("LTC1QABC"));
    // Digits have no case, so there is nothing to mix.
    EXPECT_TRUE(check_address_case("1234"));
    EXPECT_TRUE(check_address_case(""));
    EXPECT_TRUE(check_address_case("ÉCOLE"));
    EXPECT_FALSE(check_address_case("ltc1qAbc"));
    EXPECT_FALSE(check_address_case("ÉCOLe"));
    // The only ASCII letter here is lower case, so a check that looked at ASCII alone would let
    // this text pass.
    EXPECT_FALSE(check_address_case("Éa"));
}

TEST(Destination, MakesOnlyKindsWithTheirProgramLengths) {
    // The lengths 20 and 32 used with these two numbers each suit some known kind, which leaves
    // the kind as the only fault.
    EXPECT_EQ(Destination::make(5, std::vector<std::uint8_t>(20)).error(), "unknown address kind");
    EXPECT_EQ(Destination::make(255, std::vector<std::uint8_t>(32)).error(),
              "unknown address kind");
    // These lengths are either right for another kind, such as 32 bytes for kind 0, or off by one,
    // such as 21 for kind 2, so each kind must be held to its own length.
    EXPECT_EQ(Destination::make(0, std::vector<std::uint8_t>(32)).error(),
              "wrong program length for the address kind");
    EXPECT_EQ(Destination::make(2, std::vector<std::uint8_t>(21)).error(),
              "wrong program length for the address kind");
    EXPECT_EQ(Destination::make(4, std::vector<std::uint8_t>(20)).error(),
              "wrong program length for the address kind");
    EXPECT_EQ(Destination::make(3, {}).error(), "wrong program length for the address kind");
}

TEST(Destination, AddressTextDecodesBackForEveryKind) {
    for (std::uint8_t kind = 0; kind <= 4; ++kind) {
        // Kinds 0 to 2 carry a 20-byte hash, and kinds 3 and 4 carry 32 bytes.
        std::vector<std::uint8_t> program(kind <= 2 ? 20 : 32);
        // The largest value is 4 * 40 + 31 = 191, so the cast loses nothing. The kinds' ranges
        // don't overlap (0 to 19, 40 to 59, 80 to 99 and so on), so a program that ended up under
        // the wrong kind would be noticed.
        for (std::size_t i = 0; i < program.size(); ++i)
            program[i] = static_cast<std::uint8_t>(kind * 40 + i);
        const Destination destination = Destination::make(kind, program).value();
        for (const Versions& versions :
             {litecoin_main_versions(), litecoin_test_versions(), litecoin_regtest_versions()}) {
            const std::string text = destination.address(versions);
            const auto back = decode_address(text, versions);
            ASSERT_TRUE(back) << text << ": " << back.error();
            EXPECT_EQ(*back, destination) << text;
        }
    }
    // The loop compares the writer with the reader, so an error shared by both could cancel out;
    // these fixed texts guard against that.
    const auto p2wsh_destination = decode_address(p2wsh, main_net).value();
    EXPECT_EQ(p2wsh_destination.address(main_net), p2wsh);
    EXPECT_EQ(decode_address(p2sh, main_net)->address(main_net), p2sh);
    // Addresses are written in lower case, whatever the case of the text they were read from.
    EXPECT_EQ(decode_address(upper(p2tr), main_net)->address(main_net), p2tr);
}

TEST(Base58CheckDecode, GivesVersionAndPayload) {
    const auto decoded = base58check_decode("  " + p2pkh + "\n").value();
    EXPECT_EQ(decoded.version, 0x30);
    EXPECT_EQ(kesto::hex_encode(decoded.payload), "558dbca7118cd5894502767c7b2ffc21a22f54db");
    // Version and checksum alone: an empty payload.
    const auto bare =
        base58check_decode(kesto::base58check_encode(std::vector<std::uint8_t>{7})).value();
    // This layer doesn't judge the payload's length; decode_address is the one that refuses
    // anything but 20 bytes.
    EXPECT_EQ(bare.version, 7);
    EXPECT_TRUE(bare.payload.empty());
    // Each leading 1 stands for one zero byte, so this text holds three bytes, fewer than the five
    // that a version and a 4-byte checksum take.
    EXPECT_EQ(base58check_decode("111").error(), "too short");
    EXPECT_EQ(base58check_decode("abcI").error(), "invalid character \"I\"");
    // The first bad character from the left is the one named, O before I. In the next line that
    // first one lies outside ASCII, so the general message comes instead of a named character.
    EXPECT_EQ(base58check_decode("abcOI").error(), "invalid character \"O\"");
    EXPECT_EQ(base58check_decode("abc€I").error(), "not base58");
}

TEST(SegwitDecode, GivesVersionAndProgram) {
    const auto decoded = segwit_decode(p2tr, "ltc").value();
    EXPECT_EQ(decoded.version, 1);
    EXPECT_EQ(kesto::hex_encode(decoded.program),
              "0f14863d7c9720f4eb2840edec837d4be9af1b42c8ea9c72e2a8bc258805e149");
    // The prefix is compared with the one asked for, so a correct ltc text fails when tltc is
    // wanted.
    EXPECT_EQ(segwit_decode(p2tr, "tltc").error(), "address is for a different network");
    // There is no separator 1 here, so the text has no prefix to compare and is malformed rather
    // than foreign.
    EXPECT_EQ(segwit_decode("qqqqqqqq", "ltc").error(), "not a valid address");
    EXPECT_EQ(segwit_decode("1qqqqqqq", "").error(), "not a valid address");
}

}  // namespace
}  // namespace dwc
