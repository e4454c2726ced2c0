/*
 * Checks the answers of the bridge's HTTP endpoints: their status codes, the form of their values
 * and the error texts, along with TLS, compression and kept-alive connections. Most tests change a
 * chain through bridge(), by paying or mining, and then read the effect through client(). The
 * wallets are made afresh in the tests that need them, so their balances start from nothing. Where
 * the bridge has to notice a change by itself, as when a block is undone directly at the node, the
 * test polls.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "rpc_client.h"
#include "support/bridge_test.h"
#include "wallet_core.h"

namespace localbridge::test {
namespace {

using EndpointsTest = LocalBridgeTest;
using nlohmann::json;

TEST_F(EndpointsTest, InfoNamesSignersTiersFeesAndLimitsInTheWalletsForms) {
    const Answer info = client().get("api/info");
    ASSERT_EQ(info.status, 200) << info.body;
    EXPECT_EQ(info.json["litecoinNetwork"], "mainnet");
    // Two signatures out of three keys; the deposit tests derive their addresses from this same
    // object.
    EXPECT_EQ(info.json["signers"]["required"], 2);
    EXPECT_EQ(info.json["signers"]["publicKeys"].size(), 3u);
    EXPECT_EQ(info.json["ltcWallet"], true);
    // The deposit of 0.2 in the deposit tests needs a single confirmation because of this first
    // tier.
    EXPECT_EQ(info.json["confirmationTiers"][0], (json{{"upTo", "0.5"}, {"confirmations", 1}}));
    EXPECT_EQ(info.json["depositConfirmations"], 3);
    // Amounts are decimal texts and not JSON numbers, and a number here would fail.
    for (const char* amount :
         {"vmFee", "payoutFee", "minDeposit", "minPegOut", "maxDeposit", "maxCirculating"})
        EXPECT_TRUE(info.json[amount].is_string()) << amount;
    for (const char* address : {"pegAddress", "reserveAddress"}) {
        const std::string text = info.json[address];
        // rfind with position 0 can match only at the start, so this is a prefix test. The
        // addresses have the mainnet form; the regtest form "rltc1" is refused with 400 by the
        // address endpoint.
        EXPECT_EQ(text.rfind("ltc1", 0), 0u) << text;
        EXPECT_NO_THROW(script_of_address(text)) << text;
    }
}

TEST_F(EndpointsTest, StatusReportsBothChainsSyncAuditAndBlockTime) {
    const json before = client().get("api/status").json;
    bridge().mine("kesto", 2);
    const Answer status = client().get("api/status");
    ASSERT_EQ(status.status, 200) << status.body;
    // The values are converted first, because a json value has no arithmetic of its own.
    EXPECT_EQ(status.json["kestoHeight"].get<int>(), before["kestoHeight"].get<int>() + 2);
    EXPECT_EQ(status.json["litecoinHeight"], before["litecoinHeight"]);
    // The header count must equal the height in the same answer, which is what a fully synced node
    // shows.
    EXPECT_EQ(
        status.json["litecoinSync"],
        (json{{"headers", status.json["litecoinHeight"]}, {"progress", 1.0}, {"syncing", false}}));
    // Zero on both sides needs a bridge on which nothing was deposited before; the two KESTO
    // blocks mined above do not count as circulating.
    EXPECT_EQ(status.json["audit"],
              (json{{"locked", "0"}, {"circulating", "0"}, {"solvent", true}}));
    // Seconds since 1970, here some time after September 2020, so a zero or a block height would
    // fail.
    EXPECT_GT(status.json["litecoinBlockTime"].get<std::int64_t>(), 1'600'000'000);
    // The key must be absent altogether, not merely false.
    EXPECT_FALSE(status.json.contains("paused"));
}

// As a real server answers: gzip for a client that also takes brotli (which the library would
// compress at its slowest quality), and many requests on one kept-alive connection.
TEST_F(EndpointsTest, CompressesWithGzipAndKeepsAConnectionForManyRequests) {
    httplib::SSLClient client("127.0.0.1", bridge().port());
    client.set_ca_cert_path(bridge().ca_file().c_str());
    client.enable_server_certificate_verification(true);
    client.set_keep_alive(true);
    // Keeps the library from unpacking the body, since only the header that names the encoding is
    // looked at.
    client.set_decompress(false);
    const httplib::Headers accepting = {{"Accept-Encoding", "deflate, gzip, br"}};
    for (int request = 1; request <= 20; ++request) {
        const auto answer = client.Get("/api/info", accepting);
        ASSERT_TRUE(answer) << request;
        EXPECT_EQ(answer->status, 200) << request;
        EXPECT_EQ(answer->get_header_value("Content-Encoding"), "gzip") << request;
        // A missing header reads as an empty text and passes too, because HTTP/1.1 keeps a
        // connection open unless told otherwise.
        EXPECT_NE(answer->get_header_value("Connection"), "close") << request;
    }
}

TEST_F(EndpointsTest, AnswersOnlyClientsThatTrustItsCA) {
    // Verifies certificates but is not given the bridge's CA file, so the handshake fails and Get
    // returns an empty result. The ordinary client's request afterwards shows that the server was
    // up, and that the refusal came from the missing trust.
    httplib::SSLClient stranger("127.0.0.1", bridge().port());
    stranger.enable_server_certificate_verification(true);
    EXPECT_FALSE(stranger.Get("/api/info"));
    EXPECT_EQ(client().get("api/info").status, 200);
}

TEST_F(EndpointsTest, KestoAddressShowsPendingThenConfirmedCoinsAndHistory) {
    const TestWallet wallet = TestWallet::make();
    const std::string txid = bridge().pay("kesto", wallet.address, "1.25");

    const Answer pending = client().get("api/address/" + wallet.address);
    ASSERT_EQ(pending.status, 200) << pending.body;
    EXPECT_EQ(pending.json["address"], wallet.address);
    EXPECT_EQ(pending.json["confirmed"], "0");
    EXPECT_EQ(pending.json["pending"], "1.25");
    ASSERT_EQ(pending.json["utxos"].size(), 1u);
    const json& coin = pending.json["utxos"][0];
    EXPECT_EQ(coin["txid"], txid);
    // A coin's value is a text in the smallest unit, 1.25 times 100'000'000, whereas the balances
    // are decimal coins.
    EXPECT_EQ(coin["value"], "125000000");
    EXPECT_EQ(coin["script"], wallet.script);
    EXPECT_EQ(coin["confirmations"], 0);
    EXPECT_EQ(pending.json["history"][0]["net"], "1.25");
    EXPECT_EQ(pending.json["history"][0]["confirmations"], 0);

    bridge().mine("kesto", 1);
    const Answer confirmed = client().get("api/address/" + wallet.address);
    EXPECT_EQ(confirmed.json["confirmed"], "1.25");
    EXPECT_EQ(confirmed.json["pending"], "0");
    EXPECT_EQ(confirmed.json["utxos"][0]["confirmations"], 1);
    EXPECT_EQ(confirmed.json["history"][0]["confirmations"], 1);

    // A zero-fee KESTO payment of the wallet's own, as the wallet signs it.
    const TestWallet other = TestWallet::make();
    // Spends the 1.25 coin to send 0.25, and no block follows, so everything below describes an
    // unconfirmed payment.
    const Answer sent = wallet.pay(client(), "kesto", other.address, 25'000'000, 0);
    ASSERT_EQ(sent.status, 200) << sent.body;
    const Answer after = client().get("api/address/" + wallet.address);
    // The confirmed balance stays at 1.25 until a block holds the payment, and the pending one
    // carries the loss as a negative amount. Only the beginning is compared, which allows further
    // digits after -0.25.
    EXPECT_EQ(after.json["confirmed"], "1.25");
    EXPECT_TRUE(after.json["pending"].get<std::string>().starts_with("-0.25")) << after.body;
    EXPECT_EQ(after.json["history"][0]["txid"], sent.json["txid"]);
    EXPECT_TRUE(after.json["history"][0]["net"].get<std::string>().starts_with("-0.25"));
    // A coin that is spent leaves the list at once, without waiting for a block.
    for (const auto& unspent : after.json["utxos"]) EXPECT_NE(unspent["txid"], txid);
    EXPECT_EQ(client().get("api/address/" + other.address).json["pending"], "0.25");
}

TEST_F(EndpointsTest, LitecoinAddressAnswersOnlyOnceWatchedAndNotWhileSyncing) {
    const TestWallet wallet = TestWallet::make();
    const std::string path = "api/ltc/address/" + wallet.address;
    // Nobody has asked to watch this new address, so the answer is 404 and not an empty balance.
    EXPECT_EQ(client().get(path).status, 404);

    const Answer watched = client().post("api/ltc/watch", {{"address", wallet.address}});
    ASSERT_EQ(watched.status, 200) << watched.body;
    EXPECT_TRUE(watched.json.is_object());
    bridge().pay("litecoin", wallet.address, "0.5");
    const Answer view = client().get(path);
    ASSERT_EQ(view.status, 200) << view.body;
    EXPECT_EQ(view.json["pending"], "0.5");

    // Makes the bridge report a Litecoin node that is still syncing. The address view then answers
    // 503, while the status endpoint goes on answering and passes on the progress; 0.25 is exact
    // in binary, so plain equality works.
    bridge().control("syncing", {{"syncing", true}, {"progress", 0.25}});
    const Answer syncing = client().get(path);
    EXPECT_EQ(syncing.status, 503);
    EXPECT_NE(syncing.json.value("error", ""), "");
    const Answer status = client().get("api/status");
    EXPECT_EQ(status.json["litecoinSync"]["syncing"], true);
    EXPECT_EQ(status.json["litecoinSync"]["progress"], 0.25);
    // After syncing the same path answers again without a second watch request.
    bridge().control("syncing", {{"syncing", false}});
    EXPECT_EQ(client().get(path).status, 200);
}

TEST_F(EndpointsTest, RefusesBadAddressesAndBodiesWithAnErrorText) {
    struct Case {
        const char* what;
        Answer answer;
    };
    // The requests are all sent while this array is filled; the loop afterwards only looks at the
    // answers. The cases cover a wrong address form, missing fields, wrong types and a body that
    // is not an object.
    const Case cases[] = {
        {"regtest form", client().get("api/address/rltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kpcx8s2")},
        {"not an address", client().get("api/address/hello")},
        {"watch without address", client().post("api/ltc/watch", json::object())},
        {"watch a number", client().post("api/ltc/watch", {{"address", 5}})},
        {"deposit address of nothing", client().post("api/deposit-address", {{"address", "x"}})},
        {"broadcast without hex", client().post("api/tx", json::array())},
        {"scan of a text", client().post("api/ltc/scan", {{"addresses", "ltc1q"}})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer.status, 400) << c.what << ": " << c.answer.body;
        EXPECT_NE(c.answer.json.value("error", ""), "") << c.what << ": " << c.answer.body;
    }
    // An unknown path is 404, in contrast to the 400 for a known path with bad input.
    EXPECT_EQ(client().get("api/nothing").status, 404);
}

TEST_F(EndpointsTest, RawTransactionsAndBroadcastOnBothChains) {
    const TestWallet wallet = TestWallet::make();
    const std::string txids[] = {bridge().pay("kesto", wallet.address, "1"),
                                 bridge().pay("litecoin", wallet.address, "1")};
    // Both payments have to be in a block before the loop, which sends them again and expects a
    // refusal.
    bridge().mine("", 1);
    // The first element spells out the pair type, so the second can be a bare list in braces.
    for (const auto& [chain, txid] : {std::pair{"kesto", txids[0]}, {"litecoin", txids[1]}}) {
        const std::string prefix = api_prefix(chain);
        const Answer raw = client().get(prefix + "rawtx/" + txid);
        ASSERT_EQ(raw.status, 200) << raw.body;
        // Decoding the hex gives the id again, which proves that the bytes belong to the
        // transaction asked for.
        const auto decoded = wallet_core({{"op", "decodeTx"}, {"hex", raw.json["hex"]}});
        EXPECT_EQ(decoded["txid"], txid) << chain;

        // Has the form of a transaction id but belongs to none, so it tests "not found" and not
        // "malformed".
        const Answer unknown = client().get(prefix + "rawtx/" + std::string(64, 'a'));
        EXPECT_EQ(unknown.status, 404) << chain;
        EXPECT_EQ(unknown.json.value("error", ""), "no transaction " + std::string(64, 'a'));

        // Sent again once mined, the node refuses it and the bridge says why.
        const Answer again = client().post(prefix + "tx", {{"hex", raw.json["hex"]}});
        EXPECT_EQ(again.status, 400) << chain;
        EXPECT_NE(again.json.value("error", ""), "") << again.body;
        // Valid hex that is not a transaction.
        const Answer garbage = client().post(prefix + "tx", {{"hex", "00"}});
        EXPECT_EQ(garbage.status, 400) << chain;
        EXPECT_NE(garbage.json.value("error", ""), "") << garbage.body;
    }
    const TestWallet other = TestWallet::make();
    // The coin was mined before its address is watched; watching also finds earlier coins, as the
    // withdrawal tests show for their destination.
    ASSERT_EQ(client().post("api/ltc/watch", {{"address", wallet.address}}).status, 200);
    const Answer sent = wallet.pay(client(), "litecoin", other.address, 40'000'000, 2);
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(sent.json.value("txid", "").size(), 64u);
}

TEST_F(EndpointsTest, FollowsTheChainWhenItsLastBlockIsUndone) {
    // Talks to the KESTO node directly, bypassing the bridge, so that the bridge must find out
    // about the undone block by itself. The node's cookie file, in its regtest folder, supplies
    // the login.
    RpcClient kesto(static_cast<std::uint16_t>(std::stoi(bridge().printed("kesto-rpc-port"))), "/");
    ASSERT_TRUE(kesto.read_cookie(std::filesystem::path(bridge().printed("kesto-datadir")) /
                                  "regtest" / ".cookie"));
    const TestWallet wallet = TestWallet::make();
    bridge().pay("kesto", wallet.address, "0.6");
    bridge().mine("kesto", 1);
    const std::string path = "api/address/" + wallet.address;
    // Has to hold before the block is undone; otherwise waiting for "0" below could succeed at
    // once without proving anything.
    ASSERT_EQ(client().get(path).json["confirmed"], "0.6");

    // The hash of the block that holds the payment, needed both to undo it and to bring it back.
    const json tip = kesto.call("getbestblockhash");
    // Asks every 100 milliseconds for up to 30 seconds, because the bridge follows the node in its
    // own time. On a timeout it still returns the latest answer, so that the checks after it fail
    // and show the actual values.
    const auto wait_for = [&](const std::string& confirmed) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (client().get(path).json["confirmed"] != confirmed &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return client().get(path).json;
    };
    // The node drops its last block and the payment becomes unconfirmed again: 0.6 moves from
    // confirmed to pending, and the coin stays listed with 0 confirmations.
    kesto.call("invalidateblock", json::array({tip}));
    const json undone = wait_for("0");
    EXPECT_EQ(undone["confirmed"], "0");
    EXPECT_EQ(undone["pending"], "0.6");
    ASSERT_EQ(undone["utxos"].size(), 1u) << undone;
    EXPECT_EQ(undone["utxos"][0]["confirmations"], 0);

    // Lifts the mark from the same block, so the payment is confirmed again without mining a new
    // one.
    kesto.call("reconsiderblock", json::array({tip}));
    const json again = wait_for("0.6");
    EXPECT_EQ(again["pending"], "0");
    ASSERT_EQ(again["utxos"].size(), 1u) << again;
    EXPECT_EQ(again["utxos"][0]["confirmations"], 1);
}

TEST_F(EndpointsTest, ExplorerServesThePriceAndLitecoinTransactions) {
    const Answer prices = client().get("explorer/api/v1/prices");
    ASSERT_EQ(prices.status, 200) << prices.body;
    EXPECT_EQ(prices.json["USD"], 80.0);

    const TestWallet wallet = TestWallet::make();
    const std::string txid = bridge().pay("litecoin", wallet.address, "0.1");
    const Answer hex = client().get("explorer/api/tx/" + txid + "/hex");
    ASSERT_EQ(hex.status, 200);
    // The body is the bare hex text, unlike the "rawtx" endpoints, which wrap it in JSON. The
    // transaction is not in a block yet and is served all the same.
    EXPECT_EQ(wallet_core({{"op", "decodeTx"}, {"hex", hex.body}})["txid"], txid);
    EXPECT_EQ(client().get("explorer/api/tx/" + std::string(64, 'b') + "/hex").status, 404);
    // A KESTO transaction is not the Litecoin explorer's.
    const std::string kesto_txid = bridge().pay("kesto", wallet.address, "0.1");
    EXPECT_EQ(client().get("explorer/api/tx/" + kesto_txid + "/hex").status, 404);
}

}  // namespace
}  // namespace localbridge::test
