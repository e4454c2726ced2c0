/*
 * Runs hand-written output scripts through script_destination, classify_script and push_data and
 * compares the results as hex. Each test walks a table of cases, turning script hex into bytes
 * with bytes_of or filling a buffer of a given length. Recognised addresses are also turned back
 * into a script with pk_script, so reading and writing must agree byte for byte. Tables mark a
 * missing result with -1 or an empty string, and the loops test that mark before they dereference
 * anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/encoding/hex.h"
#include "lib/script.h"

namespace dwc {
namespace {

// Dereferences the decoder's result unchecked, so callers must pass valid hex. The empty string is
// used as an empty script.
std::vector<std::uint8_t> bytes_of(const std::string& hex) {
    return *kesto::hex_decode(hex);
}

// 40 digits make 20 bytes, so a direct push of this program has the length byte 14; h32 below is
// 32 bytes, pushed with 20.
const std::string h20 = "751e76e8199196d454941c45d1b3a323f1433bd6";
const std::string h32 = "1863143c14c5166804bd19203356da136c985678cd4d27a1b8c6329604903262";
// Four bytes. With a kind byte and a program behind them the payload is 4 + 1 + 20 = 25 bytes
// (push 19) or 4 + 1 + 32 = 37 bytes (push 25).
const std::string xjqt = "584a5154";

TEST(ScriptDestination, ReadsExactlyTheFiveShapes) {
    struct Case {
        std::string script;
        int kind;  // -1: no destination
    };
    // The refused rows are near misses of the accepted ones: a changed or absent last opcode, a
    // trailing byte, a push length that disagrees with the data, or a witness version and program
    // length that do not go together, such as 5114 with 20 bytes.
    const std::vector<Case> cases = {
        {"76a914" + h20 + "88ac", 0},
        {"a914" + h20 + "87", 1},
        {"0014" + h20, 2},
        {"0020" + h32, 3},
        {"5120" + h32, 4},
        {"76a914" + h20 + "88ad", -1},
        {"76a914" + h20 + "88", -1},
        {"a914" + h20 + "88", -1},
        {"0014" + h20 + "00", -1},
        {"0020" + h20, -1},
        {"5114" + h20, -1},
        {"5220" + h32, -1},
        {"0021" + h32 + "00", -1},
        {"", -1},
        {"6a", -1},
    };
    for (const Case& c : cases) {
        const auto destination = script_destination(bytes_of(c.script));
        if (c.kind < 0) {
            EXPECT_FALSE(destination) << c.script;
            continue;
        }
        // ASSERT leaves the test on failure, so the dereferences below run only on a real
        // destination.
        ASSERT_TRUE(destination) << c.script;
        EXPECT_EQ(destination->kind(), c.kind) << c.script;
        EXPECT_EQ(kesto::hex_encode(destination->pk_script()), c.script);
    }
}

TEST(ClassifyScript, TellsAddressesDataAndWithdrawalInstructions) {
    struct Case {
        std::string script;
        // The alternative that ScriptClass::value must hold; data_hex and the withdrawal fields
        // are compared only for data rows.
        enum { address, data, other } expected;
        std::string data_hex;
        int withdrawal_kind;  // -1: no withdrawal destination
        std::string withdrawal_program;
    };
    const std::vector<Case> cases = {
        {"0014" + h20, Case::address, "", -1, ""},
        {"6a19" + xjqt + "02" + h20, Case::data, xjqt + "02" + h20, 2, h20},
        {"6a19" + xjqt + "00" + h20, Case::data, xjqt + "00" + h20, 0, h20},
        {"6a25" + xjqt + "04" + h32, Case::data, xjqt + "04" + h32, 4, h32},
        {"6a25" + xjqt + "03" + h32, Case::data, xjqt + "03" + h32, 3, h32},
        // A program of the wrong length, an unknown kind or another tag is plain data.
        {"6a18" + xjqt + "02" + h20.substr(2), Case::data, xjqt + "02" + h20.substr(2), -1, ""},
        {"6a25" + xjqt + "02" + h32, Case::data, xjqt + "02" + h32, -1, ""},
        {"6a19" + xjqt + "05" + h20, Case::data, xjqt + "05" + h20, -1, ""},
        {"6a19" + std::string("584a5155") + "00" + h20, Case::data, "584a515500" + h20, -1, ""},
        {"6a04" + xjqt, Case::data, xjqt, -1, ""},
        {"6a00", Case::data, "", -1, ""},
        {"6a4b" + std::string(150, 'a'), Case::data, std::string(150, 'a'), -1, ""},
        // OP_PUSHDATA1, a push longer or shorter than the script, two pushes, no push.
        {"6a4c19" + xjqt + "00" + h20, Case::other, "", -1, ""},
        {"6a1c" + xjqt + "02" + h20, Case::other, "", -1, ""},
        {"6a1a" + xjqt + "02" + h20, Case::other, "", -1, ""},
        {"6a0101"
         "0102",
         Case::other, "", -1, ""},
        {"6a", Case::other, "", -1, ""},
        {"", Case::other, "", -1, ""},
        {"51", Case::other, "", -1, ""},
    };
    for (const Case& c : cases) {
        const ScriptClass result = classify_script(bytes_of(c.script));
        switch (c.expected) {
            case Case::address: {
                // get_if gives null when another alternative is held. The pointer refers into
                // result, which lives until the end of this iteration.
                const auto* address = std::get_if<ScriptClass::Address>(&result.value);
                ASSERT_NE(address, nullptr) << c.script;
                EXPECT_EQ(kesto::hex_encode(address->destination.pk_script()), c.script);
                break;
            }
            case Case::data: {
                const auto* data = std::get_if<ScriptClass::Data>(&result.value);
                ASSERT_NE(data, nullptr) << c.script;
                EXPECT_EQ(kesto::hex_encode(data->data), c.data_hex) << c.script;
                // Data without a readable withdrawal instruction is still data; only the optional
                // withdrawal_to stays empty.
                if (c.withdrawal_kind < 0) {
                    EXPECT_FALSE(data->withdrawal_to) << c.script;
                } else {
                    ASSERT_TRUE(data->withdrawal_to) << c.script;
                    EXPECT_EQ(data->withdrawal_to->kind(), c.withdrawal_kind);
                    EXPECT_EQ(kesto::hex_encode(data->withdrawal_to->program()),
                              c.withdrawal_program);
                }
                break;
            }
            case Case::other:
                EXPECT_TRUE(std::holds_alternative<ScriptClass::Other>(result.value)) << c.script;
                break;
        }
    }
}

TEST(PushData, UsesADirectPushThenPushData1) {
    struct Case {
        std::size_t length;
        std::string prefix;  // empty when refused
    };
    // Up to 75 bytes (4b) the length itself is the opcode. From 76 on, 4c comes first and one
    // length byte follows, which ends at 255 (ff), so 256 is refused.
    const std::vector<Case> cases = {
        {0, "00"}, {1, "01"}, {75, "4b"}, {76, "4c4c"}, {255, "4cff"}, {256, ""}, {520, ""},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes(c.length, 0xab);
        const auto pushed = push_data(bytes);
        // An empty prefix can stand for refusal because even a push of zero bytes has the prefix
        // 00.
        if (c.prefix.empty()) {
            ASSERT_FALSE(pushed) << c.length;
            EXPECT_EQ(pushed.error(), "push too large");
            continue;
        }
        ASSERT_TRUE(pushed) << c.length;
        EXPECT_EQ(kesto::hex_encode(*pushed), c.prefix + kesto::hex_encode(bytes)) << c.length;
    }
}

}  // namespace
}  // namespace dwc
