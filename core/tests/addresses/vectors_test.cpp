/*
 * Checks address decoding against JSON lists of valid and invalid addresses for Litecoin and
 * Bitcoin, and against the BIP 173 and BIP 350 vectors. The key_io lists go through decode_address
 * with the version set of a named chain, and the decoded destination is turned back into both
 * script and address. The valid SegWit vectors go to segwit_decode directly, with the prefix taken
 * from the address itself. Counters at the end of some loops keep a test from passing on lists
 * that yielded too few cases.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "common/encoding/hex.h"
#include "lib/destination.h"
#include "lib/script.h"

namespace dwc {
namespace {

nlohmann::json read_data(const std::string& name) {
    std::ifstream in(std::string(KESTO_TEST_DATA_DIR) + "/" + name);
    // Without this throw a wrong directory would surface as a JSON parse error that does not name
    // the file.
    if (!in) throw std::runtime_error("missing test data " + name);
    return nlohmann::json::parse(in);
}

const std::map<std::string, Versions> litecoin_chains = {
    {"main", litecoin_main_versions()},
    {"test", litecoin_test_versions()},
    {"regtest", litecoin_regtest_versions()},
};
// The test and signet sets are equal, so an address of one also decodes on the other; regtest
// differs from them only in its prefix.
const std::map<std::string, Versions> bitcoin_chains = {
    {"main", {0x00, 0x05, 0x80, "bc"}},
    {"test", {0x6f, 0xc4, 0xef, "tb"}},
    {"signet", {0x6f, 0xc4, 0xef, "tb"}},
    {"regtest", {0x6f, 0xc4, 0xef, "bcrt"}},
};

// Swaps ASCII letters only and leaves digits alone, so an all-lower-case bc1q becomes BC1Q and
// never a mixed-case text.
std::string flip_case(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Every address of the valid lists decodes to its script when the script is one of the five
// kinds, and is refused as an unsupported SegWit address otherwise (witness versions 2 to 16).
void check_valid_addresses(const char* file, const std::map<std::string, Versions>& chains) {
    int decoded_count = 0;
    for (const auto& entry : read_data(file)) {
        // An entry is an array of text, hex and properties. Private keys share the list and have
        // no output script to compare.
        if (entry[2]["isPrivkey"].get<bool>()) continue;
        const std::string text = entry[0];
        const std::string script_hex = entry[1];
        // at throws on a chain name that the map lacks, so a new chain in the data cannot be
        // skipped unnoticed.
        const Versions& versions = chains.at(entry[2]["chain"].get<std::string>());
        const auto script = *kesto::hex_decode(script_hex);
        std::vector<std::string> forms{text};
        if (entry[2].value("tryCaseFlip", false)) forms.push_back(flip_case(text));
        for (const std::string& form : forms) {
            const auto decoded = decode_address(form, versions);
            // script_destination decides which outcome is expected, so this check also ties the
            // address decoder to the script reader.
            if (script_destination(script)) {
                // ASSERT returns only from this helper, which must therefore be void.
                ASSERT_TRUE(decoded) << form << ": " << decoded.error();
                EXPECT_EQ(kesto::hex_encode(decoded->pk_script()), script_hex) << form;
                // Relies on the order of the kinds: p2wpkh and those after it are the SegWit ones.
                // They are written in lower case whatever the input case, while Base58 text is
                // case-sensitive and must come back unchanged.
                const bool segwit = decoded->kind() >= Destination::p2wpkh;
                EXPECT_EQ(decoded->address(versions), segwit ? lower(text) : text);
                // Counts forms, not entries: an address that is also tried with flipped case adds
                // two.
                ++decoded_count;
            } else {
                ASSERT_FALSE(decoded) << form;
                EXPECT_EQ(decoded.error(), "unsupported SegWit address") << form;
            }
        }
    }
    EXPECT_GT(decoded_count, 20);
}

TEST(AddressVectors, LitecoinValidAddressesDecode) {
    check_valid_addresses("litecoin_key_io_valid.json", litecoin_chains);
}

TEST(AddressVectors, BitcoinValidAddressesDecodeWithBitcoinVersions) {
    check_valid_addresses("bitcoin_key_io_valid.json", bitcoin_chains);
}

TEST(AddressVectors, InvalidAddressesAreRefusedOnEveryChain) {
    // Both pairs deduce to the same type, a C string and a copied map, which the braced list
    // needs.
    for (const auto& [file, chains] : {std::pair{"litecoin_key_io_invalid.json", litecoin_chains},
                                       std::pair{"bitcoin_key_io_invalid.json", bitcoin_chains}}) {
        for (const auto& entry : read_data(file)) {
            const std::string text = entry[0];
            // An invalid entry is tried with each version set of its currency, because a text
            // refused on one chain might still be accepted on another.
            for (const auto& [chain, versions] : chains)
                EXPECT_FALSE(decode_address(text, versions))
                    << file << " " << chain << ": " << text;
        }
    }
}

// The witness version and program of a segwit output script.
std::pair<unsigned, std::string> witness_of(const std::string& script_hex) {
    const auto script = *kesto::hex_decode(script_hex);
    // Version 0 is the opcode 00, while higher versions start at 51, so 0x51 - 0x50 gives 1.
    const unsigned version = script[0] == 0 ? 0 : script[0] - 0x50u;
    // Skips the version opcode and the push length, so the script must have at least two bytes;
    // 5120 followed by 32 bytes yields just those 32.
    return {version, kesto::hex_encode(std::span(script).subspan(2))};
}

std::string hrp_of(const std::string& address) {
    // The last 1 is the separator, since the data part's alphabet has no 1 but a prefix may
    // contain one. BC1QW5 gives bc.
    return lower(address.substr(0, address.rfind('1')));
}

TEST(SegwitVectors, Bip350ValidAddressesDecodeToTheirPrograms) {
    const auto vectors = read_data("bip350_vectors.json");
    for (const auto& entry : vectors["valid_segwit_addresses"]) {
        const std::string text = entry["address"];
        // decode_address would refuse versions 2 to 16 as unsupported, so the lower-level decoder
        // is used here.
        const auto decoded = segwit_decode(text, hrp_of(text));
        ASSERT_TRUE(decoded) << text << ": " << decoded.error();
        const auto [version, program] = witness_of(entry["scriptPubKey"]);
        EXPECT_EQ(decoded->version, version) << text;
        EXPECT_EQ(kesto::hex_encode(decoded->program), program) << text;
    }
}

TEST(SegwitVectors, Bip173ValidAddressesNeedBech32mFromVersionOne) {
    const auto vectors = read_data("bip173_vectors.json");
    for (const auto& entry : vectors["valid_segwit_addresses"]) {
        const std::string text = entry["address"];
        const auto decoded = segwit_decode(text, hrp_of(text));
        const auto [version, program] = witness_of(entry["scriptPubKey"]);
        // Version 0 keeps the Bech32 checksum. These older vectors use it for higher versions too,
        // where Bech32m is now required, so otherwise valid addresses end in a checksum mismatch.
        if (version == 0) {
            ASSERT_TRUE(decoded) << text << ": " << decoded.error();
            EXPECT_EQ(kesto::hex_encode(decoded->program), program) << text;
        } else {
            ASSERT_FALSE(decoded) << text;
            EXPECT_EQ(decoded.error(), "checksum mismatch: check for a typo") << text;
        }
    }
}

// Fixes which refusal wins when a text could be faulted in several ways, so reordering the
// decoder's checks can break this test even if each address is still refused.
TEST(SegwitVectors, InvalidAddressesMeetTheirRefusals) {
    // Each listed reason, as the wallet words it for an address of the bc or tb network.
    const std::map<std::string, std::string> expected = {
        {"tc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vq5zuyut",
         "address is for a different network"},
        {"bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqh2y7hd",
         "checksum mismatch: check for a typo"},
        {"tb1z0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqglt7rf",
         "checksum mismatch: check for a typo"},
        {"BC1S0XLXVLHEMJA6C4DQV22UAPCTQUPFHLXM9H8Z3K2E72Q4K9HCZ7VQ54WELL",
         "checksum mismatch: check for a typo"},
        {"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kemeawh", "checksum mismatch: check for a typo"},
        {"tb1q0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vq24jc47",
         "checksum mismatch: check for a typo"},
        {"bc1p38j9r5y49hruaue7wxjce0updqjuyyx0kh56v8s25huc6995vvpql3jow4",
         "invalid character in address"},
        {"BC130XLXVLHEMJA6C4DQV22UAPCTQUPFHLXM9H8Z3K2E72Q4K9HCZ7VQ7ZWS8R", "not a valid address"},
        {"bc1pw5dgrnzv", "not a valid address"},
        {"bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7v8n0nx0muaewav253zgeav",
         "not a valid address"},
        {"BC1QR508D6QEJXTDG4Y5R3ZARVARYV98GJ9P", "unsupported SegWit address"},
        {"tb1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vq47Zagq", "mixed-case address"},
        {"bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7v07qwwzcrf", "invalid padding"},
        {"tb1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vpggkg4j", "invalid padding"},
        {"bc1gmk9yu", "checksum mismatch: check for a typo"},
        {"tc1qw508d6qejxtdg4y5r3zarvary0c5xw7kg3g4ty", "address is for a different network"},
        {"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t5", "checksum mismatch: check for a typo"},
        {"BC13W508D6QEJXTDG4Y5R3ZARVARY0C5XW7KN40WF2", "not a valid address"},
        {"bc1rw5uspcuh", "checksum mismatch: check for a typo"},
        {"bc10w508d6qejxtdg4y5r3zarvary0c5xw7kw508d6qejxtdg4y5r3zarvary0c5xw7kw5rljs90",
         "checksum mismatch: check for a typo"},
        {"tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sL5k7", "mixed-case address"},
        {"bc1zw508d6qejxtdg4y5r3zarvaryvqyzf3du", "checksum mismatch: check for a typo"},
        {"tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3pjxtptv", "invalid padding"},
    };
    int checked = 0;
    for (const char* file : {"bip173_vectors.json", "bip350_vectors.json"}) {
        const auto vectors = read_data(file);
        for (const auto& entry : vectors["invalid_segwit_addresses"]) {
            const std::string text = entry["address"];
            // A prefix other than tb gets the bc network, which is why the tc1 addresses are
            // expected to be for a different network.
            const Versions versions{0x00, 0x05, 0x80, lower(text).starts_with("tb") ? "tb" : "bc"};
            const auto decoded = decode_address(text, versions);
            ASSERT_FALSE(decoded) << text;
            // Looked up before at, which would throw; a vector added to the files is then reported
            // with the error it actually got.
            ASSERT_TRUE(expected.contains(text)) << text << ": " << decoded.error();
            EXPECT_EQ(decoded.error(), expected.at(text)) << text << " (" << entry["reason"] << ")";
            ++checked;
        }
    }
    // The map has 23 texts, yet 25 entries are checked, because repeated texts count each time
    // they are listed.
    EXPECT_EQ(checked, 25);
}

}  // namespace
}  // namespace dwc
