// A wallet of many coins in 420 funding transactions, for the benchmarks of its Review and
// signing: the key in the vault, and a scripted HTTPS bridge on 127.0.0.1 that serves the
// funding transactions, each answer after a latency.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "await_task.h"
#include "model/app_model.h"
#include "services/bridge/network_access.h"
#include "services/core_client/wallet_core.h"
#include "services/vault/key_vault.h"
#include "support/amount_texts.h"
#include "support/funding_transactions.h"
#include "support/https_test_server.h"
#include "support/model_access.h"
#include "support/private_home.h"
#include "support/scripted_vault_prompt.h"

namespace kesto::bench {

inline constexpr int fundingCount = 420;
inline constexpr quint64 coinValue = 1'000'000;
// The inputs a payment spends at most: 1,400 P2WPKH inputs stay within a standard
// transaction's 100,000 virtual bytes, and at 1 litoshi per vbyte within the core's fee cap.
inline constexpr int mostInputs = 1'400;
inline const std::string passphrase = "correct horse battery";

inline std::string hexBody(const QString& field, const QString& value) {
    return QJsonDocument(QJsonObject{{field, value}}).toJson(QJsonDocument::Compact).toStdString();
}

// The wallet's key in the vault, and a bridge that serves the funding transactions of its coins.
struct Scene {
    Scene(int coinCount, std::chrono::milliseconds latency) {
        key = WalletCore::newKey();
        address = WalletCore::keyInfo(key);
        payee = WalletCore::keyInfo(WalletCore::newKey());
        const QString script =
            WalletCore::string({{QStringLiteral("op"), QStringLiteral("decodeAddress")},
                                {QStringLiteral("address"), address}},
                               u"script");
        for (int i = 0; i < fundingCount; ++i) {
            const int coinsHere = coinCount / fundingCount + (i < coinCount % fundingCount ? 1 : 0);
            const std::vector<quint64> values(static_cast<std::size_t>(coinsHere), coinValue);
            test::FundingTransaction funding =
                test::fundingTransaction(script, values, static_cast<quint32>(i), 6);
            test::ScriptedAnswer answer =
                test::ScriptedAnswer::json(200, hexBody(QStringLiteral("hex"), funding.hex));
            answer.delay = latency;
            bridge.answer("/api/ltc/rawtx/" + funding.txid.toStdString(), std::move(answer));
            coins.insert(coins.end(), funding.coins.begin(), funding.coins.end());
        }
        test::ScriptedAnswer info = test::ScriptedAnswer::json(200, infoJson());
        info.delay = latency;
        bridge.answer("/api/info", std::move(info));
        const int inputs = std::min(coinCount, mostInputs);
        amount = static_cast<quint64>(inputs - 1) * coinValue;

        test::holdWallet(address, bridge.url().toString());
        VaultOptions cheap;
        cheap.newVaultCost = PassphraseCost::minimum();
        prompt.choose(passphrase);
        bench::await(storeWalletKey(QString::fromLatin1(key.view()), prompt, cheap));
        vaultOptions = cheap;
    }

    static std::string infoJson() {
        return R"({"litecoinNetwork":"regtest","kestoNetwork":"regtest","pegAddress":"peg",)"
               R"("reserveAddress":"reserve","signers":{"required":1,"publicKeys":[]},)"
               R"("depositConfirmations":6,"vmFee":"0.0001","ltcFeeRate":1,)"
               R"("minDeposit":"0.001","minPegOut":"0.001","maxDeposit":"0",)"
               R"("maxCirculating":"1000","ltcWallet":true})";
    }

    // A model just started over the wallet and its coins.
    std::unique_ptr<AppModel> startModel() {
        AppModel::Options options;
        options.startLoops = false;
        options.explorer = bridge.url(QStringLiteral("explorer"));
        options.timings.refreshAfterBroadcast = std::chrono::hours(1);
        auto model = std::make_unique<AppModel>(options);
        model->setVault(prompt, vaultOptions);
        test::ModelAccess(*model).setLtc(
            AddressView{address, test::ltc(u"50"), QStringLiteral("0"), coins, {}});
        return model;
    }

    // Scripts the bridge's answer to the broadcast of `payment`, the txid of the transaction
    // its confirmation signs, and the passphrase that confirmation asks for. Signatures are
    // deterministic, so signing the reviewed payment here gives the same transaction.
    void expectConfirmation(const PendingPayment& payment) {
        const SignedTransaction expected =
            WalletCore::buildPayment(key, payment.utxos, payment.rawTxs, payment.to,
                                     payment.litoshis.count(), std::nullopt, 1);
        bridge.answer("/api/ltc/tx", test::ScriptedAnswer::json(
                                         200, hexBody(QStringLiteral("txid"), expected.txid)));
        prompt.passphrases.emplace_back(passphrase);
    }

    // Ends `model` with every coin free again for the next, and no connection kept.
    static void endModel(std::unique_ptr<AppModel> model) {
        test::ModelAccess(*model).setOutgoing({});
        test::ModelAccess(*model).saveOutgoing();
        model.reset();
        forgetConnections();
    }

    test::HttpsTestServer bridge;
    SecretBytes key;
    QString address;
    QString payee;
    quint64 amount = 0;
    std::vector<Utxo> coins;
    ScriptedVaultPrompt prompt;
    VaultOptions vaultOptions;
};

inline QString amountText(quint64 litoshis) {
    return QString::number(static_cast<double>(litoshis) / 1e8, 'f', 8);
}

}  // namespace kesto::bench
