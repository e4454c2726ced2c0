#pragma once

#include <nlohmann/json.hpp>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <string>
#include <vector>

#include "services/core_client/wallet_core.h"
#include "services/vault/key_vault.h"
#include "support/funding_transactions.h"
#include "support/https_test_server.h"
#include "support/model_test.h"
#include "support/result_of.h"
#include "support/scripted_answers.h"
#include "support/scripted_vault_prompt.h"
#include "support/test_passphrase.h"
#include "support/wait_for_task.h"

// The payment roads against a scripted HTTPS bridge, with the real wallet core and the real
// vault (at libsodium's least passphrase cost).
namespace kesto::test {

using nlohmann::json;
using namespace std::chrono_literals;

inline std::string text(const QString& value) {
    return value.toStdString();
}

// A text answer, as the explorer gives a raw transaction.
inline ScriptedAnswer plain(std::string body) {
    ScriptedAnswer answer;
    answer.body = std::move(body);
    return answer;
}

inline ScriptedAnswer refused(int status, const std::string& error = {}) {
    return ScriptedAnswer::json(status, error.empty() ? "{}" : json{{"error", error}}.dump());
}

// The compressed public key of a new key, as a bridge signer's.
inline QString signerKey() {
    const SecretBytes key = WalletCore::newKey();
    return WalletCore::string({{QStringLiteral("op"), QStringLiteral("keyInfo")},
                               {QStringLiteral("key"), QString::fromLatin1(key.view())}},
                              u"publicKey");
}

inline QString scriptOf(const QString& address) {
    return WalletCore::string({{QStringLiteral("op"), QStringLiteral("decodeAddress")},
                               {QStringLiteral("address"), address}},
                              u"script");
}

// A wallet's key, its address and the vault that holds it, with the model's waits shortened.
class WalletTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        QFile::remove(enclaveKeyURL());
        key = WalletCore::newKey();
        address = WalletCore::keyInfo(key);
        script = scriptOf(address);
        signers = {signerKey(), signerKey(), signerKey()};
    }

    static VaultOptions cheapVault() {
        VaultOptions options;
        options.newVaultCost = PassphraseCost::minimum();
        return options;
    }

    AppModel::Options options() const {
        AppModel::Options options = quiet();
        options.timings.refreshAfterBroadcast = 50ms;
        options.timings.scanBusyWait = 1ms;
        options.timings.scanPoll = 1ms;
        return options;
    }

    // The wallet's key in the vault under `passphrase`, and its address stored.
    void holdKey() {
        prompt.choose(passphrase);
        waitForTask(storeWalletKey(QString::fromLatin1(key.view()), prompt, cheapVault()));
        store(QStringLiteral("address"), address);
    }

    AppModel& start(AppModel::Options options) {
        AppModel& m = startModel(std::move(options));
        m.setVault(hookedPrompt, cheapVault());
        return m;
    }

    // The stored list under `prefix` and the own address, as JSON (null when none is stored).
    json storedList(const QString& prefix) const {
        const QVariant value = stored(prefix + address);
        if (!value.isValid()) return nullptr;
        return json::parse(value.toByteArray().toStdString());
    }

    static QJsonValue toQt(const json& value) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(value.dump())).object();
    }

    ScriptedVaultPrompt prompt;
    HookedPrompt hookedPrompt{prompt};
    SecretBytes key;
    QString address;
    QString script;
    std::vector<QString> signers;
};

// The wallet against a scripted bridge, whose "explorer/" paths play the explorer.
class PaymentTest : public WalletTest {
  protected:
    void SetUp() override {
        WalletTest::SetUp();
        store(QStringLiteral("server"), bridge.url().toString());
        info = {{"litecoinNetwork", "regtest"},
                {"kestoNetwork", "regtest"},
                {"pegAddress", "peg"},
                {"reserveAddress", text(reserveAddress)},
                {"signers", {{"required", 2}, {"publicKeys", json::array()}}},
                {"depositConfirmations", 6},
                {"vmFee", "0.0001"},
                {"ltcFeeRate", 3},
                {"minDeposit", "0.001"},
                {"minPegOut", "0.01"},
                {"maxDeposit", "5"},
                {"maxCirculating", "1000"},
                {"ltcWallet", true}};
        for (const QString& signer : signers) info["signers"]["publicKeys"].push_back(text(signer));
    }

    AppModel::Options options() const {
        AppModel::Options options = WalletTest::options();
        options.explorer = bridge.url(QStringLiteral("explorer"));
        return options;
    }

    AppModel& start() { return WalletTest::start(options()); }

    // The transaction that signing `payment` at `feeRate` gives.
    SignedTransaction signedAs(const PendingPayment& payment, quint64 feeRate) const {
        return WalletCore::buildPayment(key, payment.utxos, payment.rawTxs, payment.to,
                                        payment.litoshis.count(), payment.data, feeRate);
    }

    // A model with the wallet's key, the bridge's terms as `info` has them, and `ltc` and `vm`
    // holding `litecoinCoins` and `kestoCoins`.
    AppModel& startWithCoins(const std::vector<Utxo>& litecoinCoins,
                             const std::vector<Utxo>& kestoCoins = {}) {
        holdKey();
        scriptInfo();
        AppModel& m = start();
        ModelAccess(m).setInfo(BridgeInfo::fromJson(toQt(info)));
        ModelAccess(m).setLtc(view(litecoinCoins));
        ModelAccess(m).setVm(view(kestoCoins));
        return m;
    }

    void scriptInfo() { bridge.answer("/api/info", ok(info)); }

    AddressView view(const std::vector<Utxo>& coins) const {
        return AddressView{address, Litoshis(100'000'000), QStringLiteral("0"), coins, {}};
    }

    // A funding transaction of the own address that the bridge serves on `network`.
    FundingTransaction fund(Network network, const std::vector<quint64>& values,
                            qint64 confirmations = 1) {
        FundingTransaction funding = fundingTransaction(script, values, ++seed_, confirmations);
        bridge.answer(rawTxPath(network, funding.txid), ok({{"hex", text(funding.hex)}}));
        return funding;
    }

    // Coins of `values` at `address` as the bridge's scan lists them, their funding transaction
    // served on Litecoin and kept in `fundingHex`.
    json fundedCoins(const ScanAddress& address, const std::vector<quint64>& values) {
        const FundingTransaction paid = fundingTransaction(address.script, values, ++coinSeed_, 10);
        bridge.answer(rawTxPath(Network::litecoin, paid.txid), ok({{"hex", text(paid.hex)}}));
        fundingHex.insert(paid.txid, paid.hex);
        json coins = json::array();
        for (std::size_t vout = 0; vout < values.size(); ++vout) {
            coins.push_back({{"txid", text(paid.txid)},
                             {"vout", vout},
                             {"script", text(address.script)},
                             {"value", std::to_string(values[vout])},
                             {"height", 100}});
        }
        return coins;
    }

    static std::string rawTxPath(Network network, const QString& txid) {
        return (network == Network::kesto ? "/api/rawtx/" : "/api/ltc/rawtx/") + text(txid);
    }

    std::size_t count(const std::string& path) const { return requestsTo(path).size(); }

    std::vector<RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : bridge.requests()) {
            if (request.path == path) found.push_back(request);
        }
        return found;
    }

    const QString reserveAddress = WalletCore::keyInfo(WalletCore::newKey());
    const QString payee = WalletCore::keyInfo(WalletCore::newKey());
    HttpsTestServer bridge;
    json info;
    WalletCore::RawTransactions fundingHex;  // the funding transactions served, by txid

  private:
    quint32 seed_ = 0;
    quint32 coinSeed_ = 1000;
};

// `Base` (a PaymentTest) with a session of the sweep wallet open in the core and two coins of
// its first address, their funding transaction on the scripted bridge.
template <class Base>
class WithSweepSession : public Base {
  protected:
    void SetUp() override {
        Base::SetUp();
        session = WalletCore::openWalletDat(
            QStringLiteral(KESTO_APP_TEST_DATA_DIR "/wallets/ltc-mainnet-sweep-wallet.dat"),
            std::nullopt);
        owner = std::make_shared<WalletFileSession>(session.id);
        ASSERT_FALSE(session.addresses.empty());
        const ScanAddress& found = session.addresses[0];
        funding = fundingTransaction(found.script, {40'000'000, 2'000'000}, 700);
        this->bridge.answer(Base::rawTxPath(Network::litecoin, funding.txid),
                            ok({{"hex", text(funding.hex)}}));
        coins = {{funding.txid, 0, found.keyRef}, {funding.txid, 1, found.keyRef}};
    }

    // The model goes before the session it may still read.
    void TearDown() override {
        Base::TearDown();
        owner->close();
    }

    // Whether the core still holds the session.
    bool sessionOpen() const {
        try {
            WalletCore::planSweepSession(session.id, coins, {{funding.txid, funding.hex}},
                                         this->address, 1);
            return true;
        } catch (const CoreError&) {
            return false;
        }
    }

    WalletDatSession session;
    std::shared_ptr<WalletFileSession> owner;  // what a sweep of the session shares
    FundingTransaction funding;
    std::vector<SweepCoin> coins;
};

}  // namespace kesto::test
