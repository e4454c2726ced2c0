/*
 * Sends JSON requests about wallet files to call_core and compares the answers, often whole, so
 * that an added or missing field fails too. openWalletDat answers a session id and addresses
 * numbered by keyRef; planSweepSession and buildSweepSession then name keys by that session and
 * keyRef, until closeSession ends it. Failures to read or open a file carry a message and a code,
 * while session failures carry a message alone. The last test runs the whole path and checks it
 * against planSweep and buildSweep, which are handed the private keys themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "common/encoding/hex.h"
#include "dwc.h"
#include "lib/destination.h"
#include "lib/key.h"
#include "lib/transaction.h"
#include "support/core_call.h"

namespace dwc {
namespace {

using nlohmann::json;

const std::filesystem::path wallets = KESTO_WALLETS_DIR;
// The same text answers an id that never existed and one that has been closed.
const std::string gone = "the imported wallet was closed or timed out; open it again";

std::string wallet(const char* name) {
    return (wallets / name).string();
}

class WalletFileRequests : public ::testing::Test {};

TEST_F(WalletFileRequests, InspectAnswers) {
    struct Case {
        const char* file;
        json answer;
    };
    // The second wallet is encrypted and is inspected without a passphrase. Its keyCount of 1 is
    // not the number of addresses it gives: opened with the default gap, the same file answers 6 x
    // 1050 = 6300.
    const Case cases[] = {
        {"ltc-regtest-plain-wallet.dat",
         {{"descriptorCount", 0},
          {"encrypted", false},
          {"format", "legacy"},
          {"keyCount", 69},
          {"network", "regtest"},
          {"storage", "berkeleyDb"}}},
        {"bitcoincore-0.21.1-wallet.dat",
         {{"descriptorCount", 6},
          {"encrypted", true},
          {"format", "descriptor"},
          {"keyCount", 1},
          {"network", "mainnet"},
          {"storage", "sqlite"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call_core({{"op", "inspectWalletDat"}, {"path", wallet(c.file)}}), c.answer)
            << c.file;
}

TEST_F(WalletFileRequests, WalletFileFailuresCarryACode) {
    struct Case {
        json request;
        const char* code;
        // The two "io" messages go on after the colon with text that is not fixed here, so only
        // the beginning is compared.
        std::string error_prefix;
    };
    const std::string encrypted = wallet("ltc-regtest-encrypted-wallet.dat");
    // A missing passphrase and a wrong one have different codes, so a caller can tell when to ask
    // for the first time and when to ask again.
    const Case cases[] = {
        {{{"op", "inspectWalletDat"}, {"path", wallet("no-such-wallet.dat")}},
         "io",
         "The wallet file could not be read: "},
        {{{"op", "openWalletDat"}, {"path", wallet("no-such-wallet.dat")}},
         "io",
         "The wallet file could not be read: "},
        {{{"op", "inspectWalletDat"}, {"path", wallet("ltc-regtest-plain-dumpwallet.txt")}},
         "notAWallet",
         "This file is not a Litecoin Core (or Bitcoin Core) wallet."},
        {{{"op", "openWalletDat"}, {"path", encrypted}},
         "encrypted",
         "This wallet is encrypted. Enter its passphrase."},
        {{{"op", "openWalletDat"}, {"path", encrypted}, {"passphrase", "not it"}},
         "wrongPassphrase",
         "The passphrase is not correct for this wallet."},
    };
    for (const Case& c : cases) {
        const json answer = call_core(c.request);
        // Only the error and the code: a failed open must not answer a session as well.
        ASSERT_EQ(answer.size(), 2u) << answer;
        EXPECT_EQ(answer.at("code"), c.code) << answer;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" test.
        EXPECT_EQ(answer.at("error").get<std::string>().rfind(c.error_prefix, 0), 0u) << answer;
    }
}

// A cancel that comes first still stops the try named by it, and only that one.
TEST_F(WalletFileRequests, ATryCancelledBeforeItBeginsAnswersCancelled) {
    const json cancelled = {{"error", "The wallet file's opening was cancelled."},
                            {"code", "cancelled"}};
    EXPECT_EQ(call_core({{"op", "cancelAttempt"}, {"attempt", "import-7"}}),
              (json{{"cancelled", true}}));
    const std::string plain = wallet("ltc-regtest-plain-wallet.dat");
    // The cancellation is not used up by the first request it stops: the open below, under the
    // same id, is cancelled as well.
    EXPECT_EQ(call_core({{"op", "inspectWalletDat"}, {"path", plain}, {"attempt", "import-7"}}),
              cancelled);
    EXPECT_EQ(call_core({{"op", "openWalletDat"}, {"path", plain}, {"attempt", "import-7"}}),
              cancelled);
    // The same file under another id opens, so it was the id and not the wallet that caused the
    // refusals.
    const json other =
        call_core({{"op", "openWalletDat"}, {"path", plain}, {"attempt", "import-8"}});
    EXPECT_FALSE(other.contains("error")) << other;
    // Cancelling an id nobody uses never fails.
    EXPECT_EQ(call_core({{"op", "cancelAttempt"}, {"attempt", "nobody"}}),
              (json{{"cancelled", true}}));
}

// The count is the length of the addresses the open answers, and a smaller bound refuses
// with it.
TEST_F(WalletFileRequests, MaxAddressesRefusesAWalletOfMoreWithItsCount) {
    const std::string plain = wallet("ltc-regtest-plain-wallet.dat");
    const json opened = call_core({{"op", "openWalletDat"}, {"path", plain}});
    ASSERT_FALSE(opened.contains("error")) << opened;
    const std::size_t count = opened.at("addresses").size();
    // The bound is inclusive: exactly as many addresses as allowed still opens.
    const json fits =
        call_core({{"op", "openWalletDat"}, {"path", plain}, {"maxAddresses", count}});
    EXPECT_FALSE(fits.contains("error")) << fits;
    // One less than the count is the nearest bound that must refuse. The count comes back both in
    // the message and as a number, and no session is answered.
    const json refused =
        call_core({{"op", "openWalletDat"}, {"path", plain}, {"maxAddresses", count - 1}});
    EXPECT_EQ(refused, (json{{"error", "This wallet has " + std::to_string(count) +
                                           " addresses, more than can be swept here."},
                             {"code", "tooManyAddresses"},
                             {"addressCount", count}}));
}

TEST_F(WalletFileRequests, SessionFailuresAreMessagesAlone) {
    // The address "x" and the empty inputs would not make a sweep either, yet the answer is about
    // the session, so the session must be looked up before the rest is judged.
    const json plan = call_core({{"op", "planSweepSession"},
                                 {"session", "00000000000000000000000000000000"},
                                 {"inputs", json::array()},
                                 {"rawTxs", json::object()},
                                 {"toAddress", "x"}});
    EXPECT_EQ(plan, (json{{"error", gone}}));
    const json build = call_core({{"op", "buildSweepSession"},
                                  {"session", "unknown"},
                                  {"inputs", json::array()},
                                  {"rawTxs", json::object()},
                                  {"toAddress", "x"},
                                  {"unsignedHex", "00"}});
    EXPECT_EQ(build, (json{{"error", gone}}));
    // Closing an unknown session is not an error; it answers that nothing was closed.
    EXPECT_EQ(call_core({{"op", "closeSession"}, {"session", "unknown"}}),
              (json{{"closed", false}}));
}

// Of its 15 scripts, 14 are its keys' nested SegWit programs; the 2-of-2 multisig is the one a
// sweep leaves behind.
TEST_F(WalletFileRequests, OpenAnswersTheScriptsASweepLeavesBehind) {
    const json answer =
        call_core({{"op", "openWalletDat"}, {"path", wallet("ltc-regtest-multisig-wallet.dat")}});
    ASSERT_FALSE(answer.contains("error")) << answer;
    EXPECT_EQ(answer.at("scriptCount"), 1);
    call_core({{"op", "closeSession"}, {"session", answer.at("session")}});
}

TEST_F(WalletFileRequests, OpenAnswersAddressesInKeyRefOrder) {
    const json answer = call_core({{"op", "openWalletDat"},
                                   {"path", wallet("ltc-regtest-encrypted-wallet.dat")},
                                   {"passphrase", "dwc-fixture-pass"}});
    ASSERT_FALSE(answer.contains("error")) << answer;
    EXPECT_EQ(answer.at("network"), "regtest");
    EXPECT_EQ(answer.at("format"), "legacy");
    EXPECT_EQ(answer.at("encrypted"), true);
    EXPECT_EQ(answer.at("skipped"), json::array());
    // Its four "cscript" records are its keys' nested SegWit programs, which are swept.
    EXPECT_EQ(answer.at("scriptCount"), 0);
    const auto& addresses = answer.at("addresses");
    // keyCount counts address entries, not private keys: 40 - 12 = 28 keys with three kinds each
    // give 84.
    EXPECT_EQ(answer.at("keyCount"), addresses.size());
    // Three kinds of address for each of its 40 keys but the 12 of its MWEB keychain.
    ASSERT_EQ(addresses.size(), 84u);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const auto& a = addresses[i];
        // The five fields are keyRef, kind, address, script and change; a sixth would fail here.
        EXPECT_EQ(a.size(), 5u) << a;
        // A keyRef is the entry's own position in the list, so an entry can be found from its
        // keyRef by index.
        EXPECT_EQ(a.at("keyRef"), i);
        const std::string kind = a.at("kind");
        EXPECT_TRUE(kind == "p2pkh" || kind == "p2shP2wpkh" || kind == "p2wpkh") << kind;
        // Decoding the address must lead back to the script beside it, so the two fields can't
        // drift apart.
        auto decoded =
            decode_address(a.at("address").get<std::string>(), litecoin_regtest_versions());
        ASSERT_TRUE(decoded.ok()) << a;
        EXPECT_EQ(kesto::hex_encode(decoded->pk_script()), a.at("script").get<std::string>());
        EXPECT_TRUE(a.at("change").is_boolean());
    }
    const std::string session = answer.at("session");
    EXPECT_EQ(session.size(), 32u);
    EXPECT_EQ(call_core({{"op", "closeSession"}, {"session", session}}), (json{{"closed", true}}));
    // A second close is harmless and answers false, as for an id that was never known.
    EXPECT_EQ(call_core({{"op", "closeSession"}, {"session", session}}), (json{{"closed", false}}));
}

// The descriptor wallet's six chains are scanned to their range end 1000 plus the gap.
TEST_F(WalletFileRequests, GapDefaultsTo50AndIsKeptBetween1And1000) {
    struct Case {
        std::optional<std::uint64_t> gap;
        std::uint64_t per_chain;
    };
    // Without a gap the scan reaches 1000 + 50 = 1050 indexes per chain. A gap of 0 is raised to
    // 1, giving 1001, and 5000 is cut to 1000, giving the same 2000 as asking for 1000.
    for (const Case c :
         {Case{std::nullopt, 1050}, Case{0, 1001}, Case{1000, 2000}, Case{5000, 2000}}) {
        json request = {{"op", "openWalletDat"},
                        {"path", wallet("bitcoincore-0.21.1-wallet.dat")},
                        {"passphrase", "btcr-test-password"}};
        // The field is left out altogether for the nullopt case, since only then does the default
        // apply.
        if (c.gap) request["gap"] = *c.gap;
        const json answer = call_core(request);
        ASSERT_FALSE(answer.contains("error")) << answer;
        EXPECT_EQ(answer.at("keyCount"), 6 * c.per_chain) << request;
        // Ends each session before the next pass, so that four sets of thousands of keys don't
        // stay open together.
        call_core({{"op", "closeSession"}, {"session", answer.at("session")}});
    }
}

// The node's own dump of its regtest wallet: the private key of each of its addresses, as
// the ImportedKey of a planSweep.
std::map<std::string, json> keys_by_address() {
    std::map<std::string, json> keys;
    std::ifstream in(wallets / "ltc-regtest-plain-dumpwallet.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto at = line.find("addr=");
        if (at == std::string::npos) continue;
        std::istringstream fields(line);
        std::string wif;
        fields >> wif;
        auto decoded = base58check_decode(wif);
        // The first field of such a line is not a Base58Check key, so decoding fails and the line
        // is passed over.
        if (!decoded.ok()) continue;  // a script line
        std::string list = line.substr(at + 5);
        // Cuts the list at the next space, or keeps all of it when addr= is the last field.
        list = list.substr(0, list.find(' '));
        std::istringstream addresses(list);
        // One key can have several addresses, separated by commas, and each becomes an entry with
        // the same key: addr=A,B,C gives three. The payload is 32 key bytes, with one more byte
        // when the public key is compressed, so a size of 33 tells the two apart.
        for (std::string address; std::getline(addresses, address, ',');)
            keys[address] = {{"key", kesto::hex_encode(std::span(decoded->payload).first(32))},
                             {"compressed", decoded->payload.size() == 33}};
    }
    return keys;
}

TEST_F(WalletFileRequests, SessionSweepMatchesTheSweepOfTheSameKeys) {
    const json opened =
        call_core({{"op", "openWalletDat"}, {"path", wallet("ltc-regtest-plain-wallet.dat")}});
    ASSERT_FALSE(opened.contains("error")) << opened;
    const std::string session = opened.at("session");
    const auto keys = keys_by_address();

    // One coin for the first session address of each kind, and a second coin of the first.
    std::map<std::string, const json*> first_of_kind;
    // Only addresses whose key is in the dump will do, because the comparison sweep needs the
    // private key itself. The pointers refer into opened, which is const and outlives them.
    for (const auto& a : opened.at("addresses"))
        if (keys.count(a.at("address").get<std::string>()) && !first_of_kind.count(a.at("kind")))
            first_of_kind[a.at("kind")] = &a;
    ASSERT_EQ(first_of_kind.size(), 3u);
    // A made-up transaction that pays the chosen addresses. It gives the sweeps coins to spend
    // without a node, as its bytes are handed over in rawTxs.
    Transaction funding;
    funding.version = 2;
    funding.inputs.push_back({});
    std::vector<const json*> paid;
    // The map is sorted by kind, so the order is p2pkh, p2shP2wpkh, p2wpkh, and the coin repeated
    // below is the p2pkh one.
    for (const auto& [kind, a] : first_of_kind) paid.push_back(a);
    paid.push_back(paid.front());
    for (const json* a : paid)
        funding.outputs.push_back(
            {1'000'000, *kesto::hex_decode(a->at("script").get<std::string>())});
    const Bytes raw = encode_tx(funding);
    // The qualifier is needed: the new variable already hides the function of the same name within
    // its own initializer.
    const std::string txid = *dwc::txid(raw);
    const json raw_txs = {{txid, kesto::hex_encode(raw)}};
    const std::string to = Key::from_bytes(std::vector<std::uint8_t>(32, 9))
                               ->destination()
                               .address(litecoin_regtest_versions());

    json session_inputs = json::array(), key_inputs = json::array(), imported = json::array();
    std::map<std::uint64_t, std::size_t> index_of_ref;
    for (std::size_t vout = 0; vout < paid.size(); ++vout) {
        const std::uint64_t ref = paid[vout]->at("keyRef");
        if (!index_of_ref.count(ref)) {
            // The right side of an assignment is evaluated first, so size() doesn't yet count the
            // new entry. The three refs get 0, 1 and 2, the positions of their keys in imported,
            // and the four inputs use key indexes 0, 1, 2, 0.
            index_of_ref[ref] = index_of_ref.size();
            imported.push_back(keys.at(paid[vout]->at("address")));
        }
        session_inputs.push_back({{"txid", txid}, {"vout", vout}, {"keyRef", ref}});
        key_inputs.push_back({{"txid", txid}, {"vout", vout}, {"keyIndex", index_of_ref[ref]}});
    }
    // Only the requests made from bare keys carry these; the session requests name no network, yet
    // must give the same result.
    const json versions = {{"p2pkh", 0x6F}, {"p2sh", 0x3A}, {"wif", 0xEF}, {"hrp", "rltc"}};

    json plan = call_core({{"op", "planSweepSession"},
                           {"session", session},
                           {"inputs", session_inputs},
                           {"rawTxs", raw_txs},
                           {"toAddress", to},
                           {"feeRate", 3}});
    ASSERT_FALSE(plan.contains("error")) << plan;
    const json expected = call_core({{"op", "planSweep"},
                                     {"keys", imported},
                                     {"inputs", key_inputs},
                                     {"rawTxs", raw_txs},
                                     {"toAddress", to},
                                     {"feeRate", 3},
                                     {"versions", versions}});
    ASSERT_FALSE(expected.contains("error")) << expected;
    // The two plans name keys differently, so each keyRef is checked and then replaced by the
    // matching keyIndex. After that the plans can be compared whole, fee and unsigned transaction
    // included.
    for (std::size_t i = 0; i < plan.at("inputs").size(); ++i) {
        json& input = plan["inputs"][i];
        EXPECT_FALSE(input.contains("keyIndex"));
        EXPECT_EQ(input.at("keyRef"), session_inputs[i].at("keyRef"));
        input.erase("keyRef");
        input["keyIndex"] = key_inputs[i].at("keyIndex");
    }
    EXPECT_EQ(plan, expected);

    // The build repeats the plan's inputs, destination and fee rate and adds the hex that was
    // planned, against which the sweep is checked before signing.
    const json build_request = {{"op", "buildSweepSession"},
                                {"session", session},
                                {"inputs", session_inputs},
                                {"rawTxs", raw_txs},
                                {"toAddress", to},
                                {"feeRate", 3},
                                {"unsignedHex", expected.at("unsignedHex")}};
    const json built = call_core(build_request);
    const json built_from_keys = call_core({{"op", "buildSweep"},
                                            {"keys", imported},
                                            {"inputs", key_inputs},
                                            {"rawTxs", raw_txs},
                                            {"toAddress", to},
                                            {"feeRate", 3},
                                            {"versions", versions},
                                            {"unsignedHex", expected.at("unsignedHex")}});
    // The answers are compared whole, so nothing in them may vary between two builds of the same
    // sweep.
    EXPECT_EQ(built, built_from_keys);
    // Two equal errors without a fee would pass the comparison above, but fail here because at()
    // throws on a missing field.
    EXPECT_EQ(built.at("fee"), expected.at("fee"));

    json changed = build_request;
    std::string upper = expected.at("unsignedHex");
    // Upper case spells the same bytes with different text, and that is enough to be refused: the
    // hex must come back exactly as it was planned. The cast to unsigned char is there because
    // toupper is undefined for negative values.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    changed["unsignedHex"] = upper;
    EXPECT_EQ(call_core(changed),
              (json{{"error", "the sweep changed since it was reviewed; nothing was signed"}}));

    // The answer true shows that neither the finished build nor the refused one ended the session.
    EXPECT_EQ(call_core({{"op", "closeSession"}, {"session", session}}), (json{{"closed", true}}));
    // The request that succeeded before now fails, and the closed session is the only difference.
    EXPECT_EQ(call_core(build_request), (json{{"error", gone}}));
}

}  // namespace
}  // namespace dwc
