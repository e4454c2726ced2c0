/*
 * Opens generated wallet files through call_core and holds the answers against keys-fixtures.json,
 * which gives the files, the passphrase, the descriptors and the expected results. One test looks
 * up each listed address among the opened wallet's addresses, the other compares the descriptors
 * that were skipped. A successful open starts a session, which the tests close by its id when they
 * are done with it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "common/encoding/hex.h"
#include "dwc.h"
#include "lib/destination.h"
#include "support/core_call.h"

namespace dwc {
namespace {

using nlohmann::json;

// The wallet-file reader's generated fixtures, with the addresses each chain must give.
// Found from the wallets' folder: __FILE__ may be relative to the build folder.
const std::filesystem::path generated =
    std::filesystem::path(KESTO_WALLETS_DIR).parent_path() / "generated";

json fixtures() {
    std::ifstream in(generated / "keys-fixtures.json");
    return json::parse(in);
}

// Goes by the start of the text. Whatever matches none of the three prefixes counts as p2tr, so it
// suits only descriptors of these four forms.
std::string kind_of(const std::string& descriptor) {
    if (descriptor.rfind("pkh(", 0) == 0) return "p2pkh";
    if (descriptor.rfind("sh(wpkh(", 0) == 0) return "p2shP2wpkh";
    if (descriptor.rfind("wpkh(", 0) == 0) return "p2wpkh";
    return "p2tr";
}

// Each chain's listed (Bitcoin-form) addresses are among the session's, with their kind and
// chain, written in the Litecoin form of the same script.
TEST(GeneratedWallets, DescriptorWalletsOpenToTheirChainsAddresses) {
    const json f = fixtures();
    const json& bip = f.at("bip");
    const Versions bitcoin{0x00, 0x05, 0x80, "bc"};
    for (const auto& file : bip.at("files")) {
        const json opened = call_core({{"op", "openWalletDat"},
                                       {"path", (generated / file.get<std::string>()).string()},
                                       {"passphrase", f.at("passphrase")},
                                       {"gap", 1}});
        ASSERT_FALSE(opened.contains("error")) << file << opened;
        EXPECT_EQ(opened.at("format"), "descriptor");
        EXPECT_EQ(opened.at("encrypted"), true);
        EXPECT_EQ(opened.at("network"), "mainnet");
        EXPECT_EQ(opened.at("skipped"), json::array());
        // Indexes run from 0 to the greater of the two bounds plus the requested gap of 1. A
        // nextIndex of 3 and a rangeEnd of 10 would give 11 keys per chain.
        const std::int64_t per_chain = std::max(bip.at("nextIndex").get<std::int64_t>(),
                                                bip.at("rangeEnd").get<std::int64_t>()) +
                                       1;
        EXPECT_EQ(opened.at("keyCount"),
                  per_chain * static_cast<std::int64_t>(bip.at("chains").size()))
            << file;

        // The script is the key because the same script has different address text on the two
        // networks. The pointers refer into opened, which must stay unchanged while the map is in
        // use.
        std::map<std::string, const json*> by_script;
        for (const auto& a : opened.at("addresses")) by_script[a.at("script")] = &a;
        for (const auto& chain : bip.at("chains")) {
            for (const auto& listed : chain.at("addresses")) {
                auto decoded = decode_address(listed.get<std::string>(), bitcoin);
                ASSERT_TRUE(decoded.ok()) << listed << ": " << decoded.error();
                const auto found = by_script.find(kesto::hex_encode(decoded->pk_script()));
                ASSERT_NE(found, by_script.end()) << file << " lacks " << listed;
                const json& a = *found->second;
                EXPECT_EQ(a.at("kind"), kind_of(chain.at("descriptor"))) << listed;
                EXPECT_EQ(a.at("change"), chain.at("change")) << listed;
                EXPECT_EQ(a.at("address"), decoded->address(litecoin_main_versions())) << listed;
            }
        }
        call_core({{"op", "closeSession"}, {"session", opened.at("session")}});
    }
}

TEST(GeneratedWallets, DescriptorsThatGiveNoKeysAreSkippedWithTheirReasons) {
    const json f = fixtures();
    const json& skips = f.at("skips");
    json request = {{"op", "openWalletDat"},
                    {"path", (generated / skips.at("file").get<std::string>()).string()}};
    json opened = call_core(request);
    // The first try has no passphrase, and its code tells whether one is needed, so the test holds
    // for an encrypted file and for a plain one.
    if (opened.value("code", "") == "encrypted") {
        request["passphrase"] = f.at("passphrase");
        opened = call_core(request);
    }
    ASSERT_FALSE(opened.contains("error")) << opened;
    json expected = json::array();
    for (const auto& d : skips.at("descriptors"))
        if (!d.at("reason").is_null())  // this one gives keys
            expected.push_back({{"descriptor", d.at("descriptor")}, {"reason", d.at("reason")}});
    // JSON arrays compare in order, so the skipped descriptors must come in the order the fixture
    // lists them.
    EXPECT_EQ(opened.at("skipped"), expected);
    call_core({{"op", "closeSession"}, {"session", opened.at("session")}});
}

}  // namespace
}  // namespace dwc
