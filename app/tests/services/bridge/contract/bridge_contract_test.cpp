/*
 * Each test starts a local bridge of its own, points the client at it over the certificate
 * authority that the bridge names, and loads the bridge's info. A test then changes the chains
 * from outside with the bridge's pay and mine, and reads the effect back through the client. Keys,
 * addresses and signed transactions come from the wallet core, reached as JSON requests, so what
 * the bridge says can be checked against a second source. Order matters throughout: a coin is
 * spent only once a block holds it, and a Litecoin address is viewed only once it is watched.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "dwc.h"
#include "local_bridge_process.h"
#include "services/amounts.h"
#include "services/bridge/api.h"
#include "services/bridge/bridge_records.h"
#include "services/bridge/price.h"
#include "services/bridge/tls_trust.h"
#include "support/result_of.h"

// The application's bridge client against the local bridge and its two regtest nodes: every
// endpoint answers records that decode, and money moves both ways through payments that the
// wallet core signs.

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

using localbridge::LocalBridgeProcess;
using nlohmann::json;
using test::resultOf;
using test::thrownBy;

// The parsed value holds copies of the text, so the answer can go back to dwc_free before it is
// looked at. An answer with an "error" member is thrown as an exception, so a refused request ends
// the test with the core's own message.
json core(const json& request) {
    char* answer = dwc_call(request.dump().c_str());
    json parsed = json::parse(answer);
    dwc_free(answer);
    if (parsed.contains("error")) throw std::runtime_error(parsed["error"].get<std::string>());
    return parsed;
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

std::string plain(const QString& value) {
    return value.toStdString();
}

// The answer of POST "api/ltc/scan".
struct ScanStarted {
    QString id;
    static ScanStarted fromJson(const QJsonValue& value, const JsonPath& at = {}) {
        return {JsonObjectReader(value, at).required<QString>("id"_L1)};
    }
};

// A key of the test and its P2WPKH address, as the wallet holds them.
struct Wallet {
    // Must stay above the address: members are initialized in the order they are declared, and the
    // address is derived from this key. Each Wallet gets a new key, so no two tests share coins.
    std::string key = core({{"op", "newKey"}})["key"];
    QString address = text(core({{"op", "keyInfo"}, {"key", key}})["address"]);
};

class BridgeContract : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a local bridge the test is skipped and SetUp returns here, leaving the pointers
        // null. TearDown still runs, so it may not use them.
        if (const auto reason = LocalBridgeProcess::unavailable_reason()) GTEST_SKIP() << *reason;
        bridge = LocalBridgeProcess::start();
        // Set before the call that reads it, and both before the client's first request, which
        // already has to trust the bridge's certificate.
        qputenv(extraCaFileVariable, QByteArray::fromStdString(bridge->ca_file()));
        trustExtraCertificateAuthorities();
        api = std::make_unique<API>(QUrl(text(bridge->bridge_url())));
        info = resultOf(api->request<BridgeInfo>("api/info"));
    }
    void TearDown() override { qunsetenv(extraCaFileVariable); }

    // Signs a payment with buildPayment from the coins the bridge lists for the wallet (at
    // least one confirmation, their previous transactions from the bridge) and broadcasts it
    // through the bridge; gives the txid, checked against the signed one.
    QString pay(const Wallet& wallet, Network network, const QString& to, quint64 litoshis,
                quint64 feeRate, const QString& data = {}) {
        const AddressView view = resultOf(api->addressView(wallet.address, network));
        json utxos = json::array();
        json rawTxs = json::object();
        for (const Utxo& coin : view.utxos) {
            // Coins still waiting for a block are left out, so a test has to mine after funding a
            // wallet and before paying from it.
            if (coin.confirmations < 1) continue;
            utxos.push_back({{"txid", plain(coin.txid)},
                             {"vout", coin.vout},
                             {"value", plain(coin.value.text())},
                             {"script", plain(coin.script)},
                             {"confirmations", coin.confirmations}});
            // Keyed by txid, so two coins of one transaction share an entry. The signer gets the
            // whole previous transaction of each coin it may spend.
            rawTxs[plain(coin.txid)] = plain(resultOf(api->rawTransaction(coin.txid, network)));
        }
        json request = {{"op", "buildPayment"},   {"key", wallet.key},
                        {"utxos", utxos},         {"rawTxs", rawTxs},
                        {"toAddress", plain(to)}, {"amount", std::to_string(litoshis)},
                        {"feeRate", feeRate}};
        // Left out of the request altogether for an ordinary payment; only a withdrawal carries
        // data.
        if (!data.isEmpty()) request["data"] = plain(data);
        const json signedTx = core(request);
        const QString txid = resultOf(api->broadcast(text(signedTx["hex"]), network));
        // An EXPECT, because gtest's ASSERT macros can't be used in a function that returns a
        // value.
        EXPECT_EQ(txid, text(signedTx["txid"]));
        return txid;
    }

    // Asks the bridge anew at each call, so two calls around a mined block can give different
    // entries.
    std::vector<DepositEntry> deposits(const Wallet& wallet) {
        return resultOf(api->request<std::vector<DepositEntry>>("api/deposits/" + wallet.address));
    }

    ScanStatus scanUntilDone(const std::vector<QString>& addresses) {
        const QString id =
            resultOf(api->request<ScanStarted>("api/ltc/scan", ScanRequest{addresses}.toJson())).id;
        // Bounds the polling below. A scan still running after 60 seconds is returned as it
        // stands, so the caller's check for "done" fails instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const auto status = resultOf(api->request<ScanStatus>("api/ltc/scan/" + id));
            if (status.status != ScanStatusWord::running ||
                std::chrono::steady_clock::now() > deadline)
                return status;
            QThread::msleep(50);
        }
    }

    // Declared before the client, so destroyed after it: the process outlives the client that
    // talks to it.
    std::unique_ptr<LocalBridgeProcess> bridge;
    std::unique_ptr<API> api;
    BridgeInfo info;
};

// Goes from the calls that succeed to the ones made to fail. The faults switched on near the end
// stay on, so a check that needs a healthy bridge belongs above them.
TEST_F(BridgeContract, EveryEndpointAnswersRecordsThatDecode) {
    EXPECT_EQ(info.litecoinNetwork, "mainnet");
    EXPECT_EQ(info.signers.publicKeys.size(), 3u);
    ASSERT_TRUE(info.ltcWallet);
    EXPECT_TRUE(*info.ltcWallet);
    ASSERT_TRUE(info.confirmationTiers);
    EXPECT_FALSE(info.confirmationsSummary().isEmpty());

    const Wallet wallet;
    const std::string funding = bridge->pay("litecoin", plain(wallet.address), "1");
    bridge->pay("kesto", plain(wallet.address), "1");
    // Both payments need a block before the checks below; the KESTO one is expected with exactly 1
    // confirmation.
    bridge->mine("", 1);

    const BridgeStatus status = resultOf(api->request<BridgeStatus>("api/status"));
    EXPECT_GT(status.litecoinHeight, 100);
    // Asserted first because the lines below dereference these optionals.
    ASSERT_TRUE(status.litecoinSync && status.audit && status.litecoinBlockTime);
    EXPECT_FALSE(status.litecoinSync->syncing);
    EXPECT_TRUE(status.audit->solvent);
    EXPECT_FALSE(status.paused);

    const AddressView kesto = resultOf(api->addressView(wallet.address, Network::kesto));
    // The payment of "1" coin, counted in litoshis: 1 x 100,000,000.
    EXPECT_EQ(kesto.confirmed, Litoshis(100'000'000));
    ASSERT_EQ(kesto.history.size(), 1u);
    EXPECT_EQ(kesto.history[0].confirmations, 1);

    // The Litecoin side knows only watched addresses: this one has been paid, yet its view is a
    // 404. Once watched, it shows the earlier payment too, so watching looks back over past
    // blocks.
    const auto unwatched = thrownBy<APIError>(api->addressView(wallet.address, Network::litecoin));
    ASSERT_TRUE(unwatched);
    EXPECT_EQ(unwatched->status(), 404);
    resultOf(api->watch(wallet.address));
    const AddressView litecoin = resultOf(api->addressView(wallet.address, Network::litecoin));
    EXPECT_EQ(litecoin.confirmed, Litoshis(100'000'000));
    ASSERT_EQ(litecoin.utxos.size(), 1u);
    EXPECT_EQ(litecoin.utxos[0].txid, text(funding));

    const QString raw = resultOf(api->rawTransaction(text(funding), Network::litecoin));
    // The txid is computed by the core from the bytes the bridge gave, which shows they are the
    // transaction asked for.
    EXPECT_EQ(text(core({{"op", "decodeTx"}, {"hex", plain(raw)}})["txid"]), text(funding));
    for (const Network network : {Network::kesto, Network::litecoin}) {
        // "00" is valid hex but no transaction. Both networks must refuse it with a 400 and a
        // message to show.
        const auto refused = thrownBy<APIError>(api->broadcast("00", network));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status(), 400);
        EXPECT_FALSE(refused->message().isEmpty());
    }

    // The deposit address is derived a second time, from the published signers and the wallet's
    // address, and must equal the bridge's. The number of signatures required goes in with the
    // keys.
    json signers = {{"required", info.signers.required}, {"publicKeys", json::array()}};
    for (const QString& key : info.signers.publicKeys) signers["publicKeys"].push_back(plain(key));
    EXPECT_EQ(resultOf(api->depositAddress(wallet.address)),
              text(core({{"op", "depositAddress"},
                         {"address", plain(wallet.address)},
                         {"signers", signers}})["address"]));
    EXPECT_TRUE(deposits(wallet).empty());
    // A txid of the right length that belongs to no withdrawal is answered with the status
    // "unknown", not with an error.
    EXPECT_EQ(resultOf(api->request<PegOutStatus>("api/pegout/" + QString(64, '0'))).status.text(),
              "unknown");
    const ScanStatus scan = scanUntilDone({wallet.address});
    EXPECT_EQ(scan.status.text(), "done");
    ASSERT_TRUE(scan.utxos);
    EXPECT_EQ(scan.utxos->size(), 1u);

    const QUrl explorer(text(bridge->explorer_url()));
    const LTCPrice price = resultOf(fetchPrice(explorer));
    // In cents, so 8000 is 80.00 dollars.
    EXPECT_EQ(price.usdCents, 8000u);
    EXPECT_EQ(
        resultOf(api->fetchText(QUrl(explorer.toString() + "/api/tx/" + text(funding) + "/hex"))),
        raw);

    // From here on the Litecoin views answer 503, while "api/status" still answers and reports the
    // syncing.
    bridge->control("syncing", {{"syncing", true}});
    const auto behind = thrownBy<APIError>(api->addressView(wallet.address, Network::litecoin));
    ASSERT_TRUE(behind);
    EXPECT_EQ(behind->status(), 503);
    bridge->control("pause", {{"reason", "Signers are upgrading."}});
    const BridgeStatus paused = resultOf(api->request<BridgeStatus>("api/status"));
    ASSERT_TRUE(paused.paused);
    EXPECT_EQ(paused.paused->reason, "Signers are upgrading.");
    EXPECT_TRUE(paused.litecoinSync->syncing);
    // Makes "api/info" fail with a chosen status and text; both must reach the caller unchanged in
    // the APIError.
    bridge->control("fail", {{"path", "api/info"}, {"status", 502}, {"error", "Try later."}});
    const auto failed = thrownBy<APIError>(api->request<BridgeInfo>("api/info"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status(), 502);
    EXPECT_EQ(failed->message(), "Try later.");
}

// Follows one sum through both directions, mining a block at a time on one chain so that each
// status between can be seen.
TEST_F(BridgeContract, ADepositIsCreditedOnKestoAndAWithdrawalIsPaidOnLitecoin) {
    const Wallet wallet;
    resultOf(api->watch(wallet.address));
    bridge->pay("litecoin", plain(wallet.address), "1");
    // Gives the funding coin the one confirmation that pay() asks for.
    bridge->mine("litecoin", 1);

    // The deposit, to the address derived from the bridge's signers.
    const QString depositAddress = resultOf(api->depositAddress(wallet.address));
    const quint64 amount = 40'000'000;
    // Falls back to a rate of 2 when the bridge's info names none.
    const QString deposit = pay(wallet, Network::litecoin, depositAddress, amount,
                                static_cast<quint64>(info.ltcFeeRate.value_or(2)));
    // Nothing has been mined since the deposit was sent, so it must be listed while still
    // unconfirmed.
    ASSERT_EQ(deposits(wallet).size(), 1u);
    EXPECT_EQ(deposits(wallet)[0].txid, deposit);
    EXPECT_EQ(deposits(wallet)[0].amount, SignedAmount{Litoshis(amount)});
    // Depends on the amount, so the client's own reading of the info is compared with what the
    // bridge demands of this deposit.
    const qint64 required = info.confirmations(Litoshis(amount));
    EXPECT_EQ(deposits(wallet)[0].required, required);

    // Exactly as many blocks as required, which takes the deposit to "crediting": the credit has a
    // txid but no KESTO block yet.
    bridge->mine("litecoin", static_cast<int>(required));
    const DepositEntry crediting = deposits(wallet)[0];
    EXPECT_EQ(crediting.status.text(), "crediting");
    ASSERT_TRUE(crediting.creditTxid && crediting.credited && info.vmFee);
    // The fee comes off the deposit: 40,000,000 litoshis less the bridge's vmFee is what arrives
    // on KESTO.
    const quint64 credited = amount - info.vmFee->size.count();
    EXPECT_EQ(crediting.credited->size.count(), credited);

    bridge->mine("kesto", 1);
    const DepositEntry done = deposits(wallet)[0];
    EXPECT_EQ(done.status.text(), "credited");
    // The block must confirm the credit already announced, not a second one under another txid.
    EXPECT_EQ(done.creditTxid, crediting.creditTxid);
    const AddressView kesto = resultOf(api->addressView(wallet.address, Network::kesto));
    EXPECT_EQ(kesto.confirmed.count(), credited);
    ASSERT_EQ(kesto.history.size(), 1u);
    EXPECT_EQ(kesto.history[0].txid, *crediting.creditTxid);

    // The withdrawal of part of it to another Litecoin address: a zero-fee KESTO payment to
    // the reserve carrying the instruction.
    const Wallet destination;
    // The core encodes the Litecoin destination as the data that the payment to the reserve
    // carries.
    const QString data =
        text(core({{"op", "pegOutData"}, {"address", plain(destination.address)}})["data"]);
    const quint64 withdrawn = 30'000'000;
    const QString withdrawal = pay(wallet, Network::kesto, info.reserveAddress, withdrawn, 0, data);
    // Not the bridge's until its transaction is in a block: the wallet keeps it as sending.
    const PegOutStatus unconfirmed =
        resultOf(api->request<PegOutStatus>("api/pegout/" + withdrawal));
    EXPECT_EQ(unconfirmed.status.text(), "unknown");
    EXPECT_FALSE(unconfirmed.pays);

    bridge->mine("kesto", 1);
    const PegOutStatus paid = resultOf(api->request<PegOutStatus>("api/pegout/" + withdrawal));
    EXPECT_EQ(paid.status.text(), "paid");
    // The payout fee is an optional within an optional, so both levels are checked before it is
    // read below.
    ASSERT_TRUE(paid.pays && info.payoutFee && *info.payoutFee);
    const quint64 pays = withdrawn - (*info.payoutFee)->size.count();
    EXPECT_EQ(paid.pays->reading().size.count(), pays);
    ASSERT_TRUE(paid.paymentTxid && paid.paymentConfirmations);
    // The payout is already sent on Litecoin but in no block; the next Litecoin block takes the
    // count from 0 to 1.
    EXPECT_EQ(*paid.paymentConfirmations, 0);
    bridge->mine("litecoin", 1);
    EXPECT_EQ(resultOf(api->request<PegOutStatus>("api/pegout/" + withdrawal)).paymentConfirmations,
              1);

    // Watched only after it was paid, and the payout must still show.
    resultOf(api->watch(destination.address));
    const AddressView received = resultOf(api->addressView(destination.address, Network::litecoin));
    // The recipient gets the announced sum in full: 30,000,000 litoshis less the payout fee, with
    // nothing more taken on the way.
    EXPECT_EQ(received.confirmed.count(), pays);
    ASSERT_EQ(received.history.size(), 1u);
    EXPECT_EQ(received.history[0].txid, *paid.paymentTxid);
}

// One key yields four addresses of different script kinds, each paid the same amount. The scripts
// tell the found coins apart, since value and height are alike for all.
TEST_F(BridgeContract, AScanFindsTheCoinsOfEveryAddressKind) {
    const json kinds = core({{"op", "addressesForKey"},
                             {"key", core({{"op", "newKey"}})["key"]},
                             {"compressed", true}});
    std::vector<QString> addresses;
    // Sets, so the order in which the scan lists its coins doesn't matter.
    std::set<QString> scripts;
    for (const char* kind : {"p2pkh", "p2shP2wpkh", "p2wpkh", "p2tr"}) {
        addresses.push_back(text(kinds[kind]["address"]));
        scripts.insert(text(kinds[kind]["script"]));
        bridge->pay("litecoin", kinds[kind]["address"], "0.25");
    }
    bridge->mine("litecoin", 1);
    // Read right after the single block that holds the four payments, so it is the height each
    // coin must report.
    const qint64 height = resultOf(api->request<BridgeStatus>("api/status")).litecoinHeight;

    const ScanStatus scan = scanUntilDone(addresses);
    // A scan that failed or ran out of time stops here and prints the bridge's error, if there is
    // one.
    ASSERT_EQ(scan.status.text(), "done") << plain(scan.error.value_or(""));
    ASSERT_TRUE(scan.utxos);
    std::set<QString> found;
    for (const ScannedCoin& coin : *scan.utxos) {
        found.insert(coin.script);
        // A quarter of a coin: 0.25 x 100,000,000 litoshis.
        EXPECT_EQ(coin.value, Litoshis(25'000'000));
        EXPECT_EQ(coin.height, height);
    }
    EXPECT_EQ(found, scripts);
}

}  // namespace
}  // namespace kesto
