/*
 * Checks how a deposit is built up: signer keys become a multisig script, a depositor tag in front
 * makes it the redeem script, and its hash becomes the address. The expected scripts are spelled
 * out in hex, so a changed byte or order shows up directly. Errors from the signer set must pass
 * unchanged through each later step. The peg-out test goes the other way as well, wrapping the
 * data in a script and reading the destination back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/encoding/hex.h"
#include "lib/deposit.h"
#include "lib/script.h"

namespace dwc {
namespace {

const std::string k1 = "02" + std::string(64, '1');
const std::string k2 = "03" + std::string(64, '2');
const std::string k3 = "02" + std::string(64, '3');
const std::string h20 = "751e76e8199196d454941c45d1b3a323f1433bd6";
const std::string h32 = "0f14863d7c9720f4eb2840edec837d4be9af1b42c8ea9c72e2a8bc258805e149";

Destination destination(std::uint8_t kind, const std::string& program_hex) {
    return Destination::make(kind, *kesto::hex_decode(program_hex)).value();
}

// Folds success and failure into one string, so a single table can hold both kinds of case.
std::string multisig_hex(const Signers& signers) {
    const auto script = multisig(signers);
    return script ? kesto::hex_encode(*script) : "error: " + script.error();
}

// In "5221…53ae", 52 is the threshold 2, each 21 pushes a 33-byte key, 53 is the key count 3 and
// ae is the multisig opcode. Within a key, hex is judged before length: "zz" is also too short but
// is reported as not hex.
TEST(Multisig, ChecksTheSignerSet) {
    std::vector<std::string> fifteen, sixteen;
    // The sixteenth key goes to `sixteen`, which then takes the other fifteen, giving one list at
    // the limit and one just over it.
    for (int i = 0; i < 16; ++i) (i < 15 ? fifteen : sixteen).push_back(k1);
    sixteen.insert(sixteen.end(), fifteen.begin(), fifteen.end());
    struct Case {
        Signers signers;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{1, {k1}}, "5121" + k1 + "51ae"},
        {{2, {k1, k2, k3}}, "5221" + k1 + "21" + k2 + "21" + k3 + "53ae"},
        {{0, {k1}}, "error: invalid signer set"},
        {{2, {k1}}, "error: invalid signer set"},
        {{0, {}}, "error: invalid signer set"},
        {{1, sixteen}, "error: invalid signer set"},
        {{1, {k1, "04" + std::string(128, '1')}}, "error: signer keys must be compressed"},
        {{1, {k1, ""}}, "error: signer keys must be compressed"},
        {{1, {k1, k2 + "00"}}, "error: signer keys must be compressed"},
        {{1, {std::string(65, '1')}}, "error: signer key is not hex"},
        {{1, {"0x" + k1.substr(2)}}, "error: signer key is not hex"},
        // The first bad key decides.
        {{1, {"zz", ""}}, "error: signer key is not hex"},
        {{1, {"", "zz"}}, "error: signer keys must be compressed"},
        // Upper-case hex is taken; the first byte is not examined.
        {{1, {"02" + std::string(64, 'A')}}, "512102" + std::string(64, 'a') + "51ae"},
        {{1, {"07" + std::string(64, '1')}}, "512107" + std::string(64, '1') + "51ae"},
    };
    for (const Case& c : cases) EXPECT_EQ(multisig_hex(c.signers), c.expected) << c.expected;

    const auto all = multisig({15, fifteen});
    ASSERT_TRUE(all);
    // Threshold, count and opcode take 3 bytes and each key takes 34 with its push byte: 3 + 34 *
    // 15 = 513.
    EXPECT_EQ(all->size(), 3 + 34 * 15u);
    EXPECT_EQ(all->front(), 0x5f);
    EXPECT_EQ((*all)[all->size() - 2], 0x5f);
}

// The tag is one push of the kind byte and the program: 0x15 is 1 + 20 bytes, 0x21 is 1 + 32. The
// 75 after it drops the tag, so the multisig runs as if it were not there.
TEST(DepositRedeemScript, TagsTheDepositorBeforeTheSigners) {
    const Signers signers{2, {k1, k2, k3}};
    const std::string keys = "5221" + k1 + "21" + k2 + "21" + k3 + "53ae";
    EXPECT_EQ(kesto::hex_encode(deposit_redeem_script(destination(2, h20), signers).value()),
              "1502" + h20 + "75" + keys);
    EXPECT_EQ(kesto::hex_encode(deposit_redeem_script(destination(4, h32), signers).value()),
              "2104" + h32 + "75" + keys);
    EXPECT_EQ(kesto::hex_encode(deposit_redeem_script(destination(0, h20), signers).value()),
              "1500" + h20 + "75" + keys);
    EXPECT_EQ(deposit_redeem_script(destination(2, h20), {0, {k1}}).error(), "invalid signer set");
}

TEST(DepositAddress, IsThePayToWitnessScriptHashOfTheRedeemScript) {
    const Destination depositor = destination(2, h20);
    const auto address = deposit_address(depositor, {2, {k1, k2, k3}}, litecoin_main_versions());
    ASSERT_TRUE(address);
    EXPECT_EQ(*address, "ltc1q7q79rpf98r07lxmax7wp92s6u3tylcl5ll9fdufa3hgxl4ul7qcq9rpkdz");
    // "ltc1" is 4 characters, the version 1, the 32-byte hash 52 and the checksum 6, together 63.
    EXPECT_EQ(address->size(), 63u);
    // The signers' order is part of the script.
    EXPECT_EQ(deposit_address(depositor, {2, {k2, k1, k3}}, litecoin_main_versions()).value(),
              "ltc1q2p7svv3p0vwkcu6nt2zatkadgrlfesggfu9znz8l2e3mlexc0m5q2yg4eq");
    EXPECT_TRUE(deposit_address(depositor, {2, {k1, k2, k3}}, litecoin_test_versions())
                    ->starts_with("tltc1q"));
    EXPECT_EQ(deposit_address(depositor, {1, {k1, "zz"}}, litecoin_main_versions()).error(),
              "signer key is not hex");
}

TEST(PegOutData, NamesTheDestinationAndReadsBack) {
    for (const auto& [kind, program] : std::vector<std::pair<std::uint8_t, std::string>>{
             {0, h20}, {1, h20}, {2, h20}, {3, h32}, {4, h32}}) {
        const Destination paid = destination(kind, program);
        const auto data = peg_out_data(paid);
        EXPECT_EQ(kesto::hex_encode(data),
                  "584a5154" + kesto::hex_encode(std::vector<std::uint8_t>{kind}) + program);
        // Four fixed bytes and the kind byte come before the program: 5 + 20 = 25 or 5 + 32 = 37.
        EXPECT_EQ(data.size(), kind <= 2 ? 25u : 37u);

        // Both sizes are below 76, so the length byte itself serves as the push opcode after
        // OP_RETURN (0x6a).
        std::vector<std::uint8_t> script{0x6a, static_cast<std::uint8_t>(data.size())};
        script.insert(script.end(), data.begin(), data.end());
        const auto classified = classify_script(script);
        const auto* pushed = std::get_if<ScriptClass::Data>(&classified.value);
        ASSERT_NE(pushed, nullptr);
        ASSERT_TRUE(pushed->withdrawal_to);
        EXPECT_EQ(*pushed->withdrawal_to, paid);
    }
}

}  // namespace
}  // namespace dwc
