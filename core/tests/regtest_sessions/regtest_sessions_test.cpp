/*
 * Opens wallet files written by a running regtest node and spends their coins through the core's
 * session calls. The main test funds the node's wallet, takes one backup before and one after
 * encryption, and passes each to sweep_copy, which opens a session, plans and builds a sweep, has
 * the node confirm it and closes the session. A second test points the same calls at the live
 * wallet file and expects a refusal. Funding has to precede the backups, and a block must confirm
 * it before a sweep looks for the coins.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bdb/reader.h"
#include "dwc.h"
#include "lib/key.h"
#include "support/core_call.h"
#include "support/regtest_node.h"

namespace dwc::test {
namespace {

using nlohmann::json;

// A folder for the wallet copies, removed with the test.
struct TempDir {
    // mkdtemp writes the final name into the pattern itself, hence the modifiable string. If it
    // fails, path stays empty, which the test checks before using the folder.
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kesto-sessions-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempDir() {
        // The error code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

class RegtestSessions : public RegtestNodeTest {
  protected:
    void SetUp() override {
        RegtestNodeTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before the node is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // At height 110 the first ten coinbases are mature, which gives the wallet several coins
        // to pay from. A chain already at 101 blocks or more is left as it is.
        if (node().block_count() < 101) node().mine(110);
    }

    // Pays one new address of each kind the node's wallet makes, one of them twice.
    std::set<std::string> fund_addresses() {
        std::set<std::string> funded;
        // The three addresses receive different amounts: 110, 117 and 124 million litoshis.
        std::uint64_t litoshis = 110'000'000;
        for (const char* type : {"legacy", "p2sh-segwit", "bech32"}) {
            const std::string address = node().new_address(type);
            node().send_to_address(address, litoshis);
            litoshis += 7'000'000;
            funded.insert(address);
        }
        // The set is sorted, so this is the address that comes first as text. Each round thus
        // makes four coins on three addresses, all unconfirmed until the caller mines a block.
        node().send_to_address(*funded.begin(), 5'000'000);
        return funded;
    }

    // Opens the wallet copy, sweeps every coin of `funded` into an address of our own, and has
    // the node accept and confirm the sweep.
    void sweep_copy(const std::filesystem::path& copy, const json& passphrase, bool encrypted,
                    const std::set<std::string>& funded) {
        const json inspected = call_core({{"op", "inspectWalletDat"}, {"path", copy.string()}});
        EXPECT_EQ(inspected.at("format"), "legacy") << inspected;
        EXPECT_EQ(inspected.at("storage"), "berkeleyDb");
        EXPECT_EQ(inspected.at("encrypted"), encrypted);

        json open_request = {{"op", "openWalletDat"}, {"path", copy.string()}};
        // A null passphrase stands for a plain wallet, and the field is then left out of the
        // request.
        if (!passphrase.is_null()) open_request["passphrase"] = passphrase;
        const json opened = call_core(open_request);
        ASSERT_FALSE(opened.contains("error")) << opened;
        EXPECT_EQ(opened.at("network"), "regtest");
        EXPECT_EQ(opened.at("skipped"), json::array());
        // Maps each address of the session to its key reference, which an input must name for the
        // coin it spends.
        std::map<std::string, std::uint64_t> key_ref;
        for (const auto& a : opened.at("addresses")) key_ref[a.at("address")] = a.at("keyRef");

        json inputs = json::array(), raw_txs = json::object();
        std::uint64_t expected_total = 0;
        for (const auto& coin : node().call("listunspent", {1})) {
            const std::string address = coin.at("address");
            // The node's wallet also lists change, coinbases and the coins of the other round;
            // these stay untouched.
            if (!funded.count(address)) continue;
            ASSERT_TRUE(key_ref.count(address))
                << address << " is not among the session's addresses";
            const std::string txid = coin.at("txid");
            inputs.push_back(
                {{"txid", txid}, {"vout", coin.at("vout")}, {"keyRef", key_ref[address]}});
            raw_txs[txid] = node().get_raw_transaction(txid);
            // Adding one half before the cast rounds to the nearest litoshi, as the double may lie
            // slightly below the whole number.
            expected_total +=
                static_cast<std::uint64_t>(coin.at("amount").get<double>() * 1e8 + 0.5);
        }
        // One more coin than addresses, because fund_addresses pays one of them twice.
        ASSERT_EQ(inputs.size(), funded.size() + 1);

        // A fixed key of our own receives the sweep, so the coins leave the node's wallet.
        const std::string to = Key::from_bytes(std::vector<std::uint8_t>(32, 0x42))
                                   ->destination()
                                   .address(litecoin_regtest_versions());
        const json session = opened.at("session");
        const json plan = call_core({{"op", "planSweepSession"},
                                     {"session", session},
                                     {"inputs", inputs},
                                     {"rawTxs", raw_txs},
                                     {"toAddress", to},
                                     {"feeRate", 20}});
        ASSERT_FALSE(plan.contains("error")) << plan;
        EXPECT_EQ(plan.at("totalIn"), std::to_string(expected_total));
        // Building repeats the inputs, address and rate of the plan and hands back its unsigned
        // transaction; the fee must then be the one the plan announced.
        const json built = call_core({{"op", "buildSweepSession"},
                                      {"session", session},
                                      {"inputs", inputs},
                                      {"rawTxs", raw_txs},
                                      {"toAddress", to},
                                      {"feeRate", 20},
                                      {"unsignedHex", plan.at("unsignedHex")}});
        ASSERT_FALSE(built.contains("error")) << built;
        EXPECT_EQ(built.at("fee"), plan.at("fee"));

        const json verdict = node().test_mempool_accept(built.at("hex"));
        ASSERT_TRUE(verdict.at("allowed").get<bool>()) << verdict;
        EXPECT_EQ(verdict.at("txid"), built.at("txid"));
        EXPECT_EQ(node().send_raw_transaction(built.at("hex")),
                  built.at("txid").get<std::string>());
        node().mine(1);
        EXPECT_GE(node().confirmations(built.at("txid")), 1);
        const json decoded = node().decode_raw_transaction(built.at("hex"));
        // A sweep has no change: everything but the fee goes to the one address.
        ASSERT_EQ(decoded.at("vout").size(), 1u);

        EXPECT_EQ(call_core({{"op", "closeSession"}, {"session", session}}),
                  (json{{"closed", true}}));
    }
};

TEST_F(RegtestSessions, SweepsCopiesOfTheNodesOwnWalletPlainAndEncrypted) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // Each sweep spends the coins it finds, so each copy gets a round of its own. Both rounds come
    // before the first backup, and one block confirms them together.
    const std::set<std::string> first = fund_addresses();
    const std::set<std::string> second = fund_addresses();
    node().mine(1);
    const auto plain = dir.path / "plain.dat";
    node().call("backupwallet", {plain.string()});
    // Encrypting a wallet cannot be undone, so the plain copy has to be taken first.
    node().call("encryptwallet", {"kesto sessions e2e"});
    const auto encrypted = dir.path / "encrypted.dat";
    node().call("backupwallet", {encrypted.string()});

    // A wrong passphrase must be refused with its own code before the right one is tried.
    const json refused =
        call_core({{"op", "openWalletDat"}, {"path", encrypted.string()}, {"passphrase", "nope"}});
    EXPECT_EQ(refused.at("code"), "wrongPassphrase") << refused;

    sweep_copy(plain, nullptr, false, first);
    sweep_copy(encrypted, "kesto sessions e2e", true, second);
}

// The node resets its wallet's log sequence numbers at each periodic flush, so the file looks
// cleanly closed while the node still has it open; its lock on ".walletlock" tells.
TEST_F(RegtestSessions, LiveWalletOfTheRunningNodeIsInUseEvenWhenFlushed) {
    const auto live = node().datadir() / "regtest" / "wallets" / "kesto" / "wallet.dat";
    ASSERT_TRUE(std::filesystem::exists(live)) << live;
    // Making an address changes the wallet, so the wait below covers a flush that follows a real
    // write.
    node().new_address();
    // Reads the bytes alone, without the path, so this check sees only the state of the file's
    // contents and not the node's lock.
    const auto looks_closed = [&] {
        std::ifstream in(live, std::ios::binary);
        const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        return walletdat::bdb::read_records(image).ok();
    };
    // Looks again every 200 milliseconds for up to a minute, on a clock that changes to the system
    // time do not move.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!looks_closed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(looks_closed()) << "the node did not flush its wallet within a minute";

    // The file now reads as closed, so both operations can tell that it is in use only by the
    // lock.
    for (const char* op : {"inspectWalletDat", "openWalletDat"}) {
        const json answer = call_core({{"op", op}, {"path", live.string()}});
        EXPECT_EQ(answer.at("code"), "inUse") << op << answer;
        EXPECT_EQ(answer.at("error"),
                  "The wallet is open in Litecoin Core or was not closed cleanly. Quit Litecoin "
                  "Core (or use a "
                  "copy made with backupwallet) and try again.")
            << op;
    }
}

}  // namespace
}  // namespace dwc::test
