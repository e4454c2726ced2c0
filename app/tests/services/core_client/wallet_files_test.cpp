#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>

#include <functional>
#include <set>

#include "core_client_test.h"
#include "funding.h"
#include "services/core_client/wallet_core.h"

// Real wallet files through the real core: inspecting, opening, sweeping and closing.

namespace kesto::test {
namespace {

using namespace Qt::Literals::StringLiterals;

QString wallet(const char* name) {
    return QStringLiteral(KESTO_APP_TEST_DATA_DIR "/wallets/") + QString::fromUtf8(name);
}

const QString plainWallet = wallet("ltc-regtest-plain-wallet.dat");
const QString encryptedWallet = wallet("ltc-regtest-encrypted-wallet.dat");
const QString descriptorWallet = wallet("bitcoincore-0.21.1-wallet.dat");
const QString gone = u"the imported wallet was closed or timed out; open it again"_s;

class WalletFiles : public CoreClientTest {};

TEST_F(WalletFiles, InspectTellsWhatEachFileIs) {
    struct Case {
        QString path;
        WalletDatInfo info;
    };
    const Case cases[] = {
        {plainWallet, {u"legacy"_s, false, 69, u"regtest"_s}},
        {encryptedWallet, {u"legacy"_s, true, 40, u"regtest"_s}},
        {descriptorWallet, {u"descriptor"_s, true, 6, u"mainnet"_s}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WalletCore::inspectWalletDat(c.path), c.info) << c.path.toStdString();
        EXPECT_EQ(lastRequest(),
                  (QJsonObject{{u"op"_s, u"inspectWalletDat"_s}, {u"path"_s, c.path}}));
    }
}

TEST_F(WalletFiles, FailuresCarryTheReadersSentenceAndCode) {
    struct Case {
        const char* name;
        std::function<void()> run;
        QString message;
        QString code;
    };
    const QString missing = wallet("no-such-wallet.dat");
    const QString notAWallet = QStringLiteral(KESTO_APP_TEST_DATA_DIR "/SOURCES.md");
    const Case cases[] = {
        {"inspect of a missing file", [&] { WalletCore::inspectWalletDat(missing); },
         u"The wallet file could not be read: No such file or directory."_s, u"io"_s},
        {"open of a missing file", [&] { WalletCore::openWalletDat(missing, std::nullopt); },
         u"The wallet file could not be read: No such file or directory."_s, u"io"_s},
        {"inspect of a text file", [&] { WalletCore::inspectWalletDat(notAWallet); },
         u"This file is not a Litecoin Core (or Bitcoin Core) wallet."_s, u"notAWallet"_s},
        {"open of an encrypted file without its passphrase",
         [] { WalletCore::openWalletDat(encryptedWallet, std::nullopt); },
         u"This wallet is encrypted. Enter its passphrase."_s, u"encrypted"_s},
        {"open with a wrong passphrase",
         [] { WalletCore::openWalletDat(encryptedWallet, u"dwc-fixture-pas"); },
         u"The passphrase is not correct for this wallet."_s, u"wrongPassphrase"_s},
    };
    for (const Case& c : cases) {
        const auto error = coreErrorOf(c.run);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->message(), c.message) << c.name;
        EXPECT_EQ(error->code(), c.code) << c.name;
    }
}

TEST_F(WalletFiles, OpenWithThePassphraseSendsItAndGivesEveryKeysAddresses) {
    const WalletDatSession session =
        WalletCore::openWalletDat(encryptedWallet, u"dwc-fixture-pass");
    EXPECT_EQ(lastRequest(), (QJsonObject{{u"op"_s, u"openWalletDat"_s},
                                          {u"path"_s, encryptedWallet},
                                          {u"passphrase"_s, u"dwc-fixture-pass"_s}}));
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(session.id).hasMatch());
    EXPECT_EQ(session.format, u"legacy"_s);
    EXPECT_TRUE(session.encrypted);
    EXPECT_EQ(session.network, u"regtest"_s);
    EXPECT_TRUE(session.skipped.empty());
    // Three addresses for each of the 40 compressed keys, in key-number order.
    ASSERT_EQ(session.addresses.size(), 120u);
    EXPECT_EQ(
        session.addresses[0],
        (ScanAddress{u"mtFEUgmHUnx4kfxurPa14qetRhpQUjGeZE"_s,
                     u"76a9148ba07d2c06615f2b14e9474fc5fa7e895e24660388ac"_s, u"p2pkh"_s, 0}));
    std::set<QString> kinds;
    for (std::size_t i = 0; i < session.addresses.size(); ++i) {
        EXPECT_EQ(session.addresses[i].keyRef, static_cast<qint64>(i));
        kinds.insert(session.addresses[i].kind);
    }
    EXPECT_EQ(kinds, (std::set<QString>{u"p2pkh"_s, u"p2shP2wpkh"_s, u"p2wpkh"_s}));
    WalletCore::closeSession(session.id);
}

// The plain wallet's session, with coins made up for three of its addresses of different kinds.
class Sweep : public WalletFiles {
  protected:
    void SetUp() override {
        WalletFiles::SetUp();
        session = WalletCore::openWalletDat(plainWallet, std::nullopt);
        EXPECT_EQ(lastRequest(),
                  (QJsonObject{{u"op"_s, u"openWalletDat"_s}, {u"path"_s, plainWallet}}));
        ASSERT_EQ(session.addresses.size(), 205u);
        for (const QString& kind : {u"p2pkh"_s, u"p2shP2wpkh"_s, u"p2wpkh"_s}) {
            for (const ScanAddress& address : session.addresses) {
                if (address.kind == kind) {
                    paid.push_back(address);
                    break;
                }
            }
        }
        ASSERT_EQ(paid.size(), 3u);
        funding = fundingTransaction(
            {{100'000, paid[0].script}, {200'000, paid[1].script}, {300'000, paid[2].script}},
            '\x22');
        rawTxs = {{funding.txid, funding.hex}};
        for (qint64 vout = 0; vout < 3; ++vout) {
            coins.push_back({funding.txid, vout, paid[static_cast<std::size_t>(vout)].keyRef});
        }
        // Into the wallet's last p2wpkh address, in the file's own regtest form.
        to = session.addresses.back();
    }

    void TearDown() override {
        WalletCore::closeSession(session.id);
        WalletFiles::TearDown();
    }

    WalletDatSession session;
    std::vector<ScanAddress> paid;
    Funding funding;
    WalletCore::RawTransactions rawTxs;
    std::vector<SweepCoin> coins;
    ScanAddress to;
};

TEST_F(Sweep, PlanSendsItsFieldsAndOneOutputCarriesTheTotalLessTheFee) {
    const SweepPlan swept = WalletCore::planSweepSession(session.id, coins, rawTxs, to.address, 3);
    QJsonArray inputs;
    for (const SweepCoin& coin : coins) {
        inputs.append(QJsonObject{
            {u"txid"_s, coin.txid}, {u"vout"_s, coin.vout}, {u"keyRef"_s, coin.keyRef}});
    }
    EXPECT_EQ(lastRequest(), (QJsonObject{{u"op"_s, u"planSweepSession"_s},
                                          {u"session"_s, session.id},
                                          {u"inputs"_s, inputs},
                                          {u"rawTxs"_s, QJsonObject{{funding.txid, funding.hex}}},
                                          {u"toAddress"_s, to.address},
                                          {u"feeRate"_s, 3}}));
    EXPECT_EQ(swept.plan.totalIn, 600'000u);
    EXPECT_GT(swept.plan.fee, 0u);
    EXPECT_EQ(swept.plan.fee % 3, 0u);
    EXPECT_EQ(swept.plan.outputs,
              (std::vector<PlannedOutput>{
                  {600'000 - swept.plan.fee, to.script, u"address"_s, to.address, std::nullopt}}));
    EXPECT_TRUE(swept.unsignedHex.startsWith(u"02000000"_s)) << swept.unsignedHex.toStdString();
}

TEST_F(Sweep, BuildSignsExactlyTheReviewedPlan) {
    const SweepPlan swept = WalletCore::planSweepSession(session.id, coins, rawTxs, to.address, 2);
    const SignedTransaction built =
        WalletCore::buildSweepSession(session.id, coins, rawTxs, to.address, 2, swept.unsignedHex);
    EXPECT_EQ(lastRequest().value(u"unsignedHex"), swept.unsignedHex);
    EXPECT_EQ(lastRequest().value(u"feeRate"), 2);
    EXPECT_EQ(built.fee, swept.plan.fee);

    const DecodedTransaction decoded = WalletCore::decodeTx(built.hex);
    EXPECT_EQ(decoded.txid, built.txid);
    EXPECT_EQ(decoded.inputs, (std::vector<QString>{funding.txid + u":0"_s, funding.txid + u":1"_s,
                                                    funding.txid + u":2"_s}));
    ASSERT_EQ(decoded.outputs.size(), 1u);
    EXPECT_EQ(decoded.outputs[0].value, swept.plan.outputs[0].value);
    EXPECT_EQ(decoded.outputs[0].script, to.script);

    QString changed = swept.unsignedHex;
    changed.replace(changed.size() - 2, 2, u"01"_s);
    const auto error = coreErrorOf(
        [&] { WalletCore::buildSweepSession(session.id, coins, rawTxs, to.address, 2, changed); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"the sweep changed since it was reviewed; nothing was signed"_s);
    EXPECT_EQ(error->code(), std::nullopt);
}

TEST_F(Sweep, FailuresOfTheSweepAreTheCoresSentences) {
    const auto planError = [&](const std::vector<SweepCoin>& which) {
        return coreErrorOf(
            [&] { WalletCore::planSweepSession(session.id, which, rawTxs, to.address, 2); });
    };
    const auto nothing = planError({});
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->message(), u"there is nothing to sweep"_s);

    std::vector<SweepCoin> swapped = coins;
    swapped[0].keyRef = paid[1].keyRef;
    const auto wrongKey = planError(swapped);
    ASSERT_TRUE(wrongKey);
    EXPECT_EQ(wrongKey->message(), u"output "_s + funding.txid + u":0 is not paid to key "_s +
                                       QString::number(paid[1].keyRef));
    EXPECT_EQ(wrongKey->code(), std::nullopt);
}

TEST_F(Sweep, AClosedSessionIsGoneForEveryLaterRequest) {
    const SweepPlan swept = WalletCore::planSweepSession(session.id, coins, rawTxs, to.address, 2);
    WalletCore::closeSession(session.id);
    EXPECT_EQ(lastRequest(),
              (QJsonObject{{u"op"_s, u"closeSession"_s}, {u"session"_s, session.id}}));
    const std::function<void()> later[] = {
        [&] { WalletCore::planSweepSession(session.id, coins, rawTxs, to.address, 2); },
        [&] {
            WalletCore::buildSweepSession(session.id, coins, rawTxs, to.address, 2,
                                          swept.unsignedHex);
        },
    };
    for (const auto& run : later) {
        const auto error = coreErrorOf(run);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), gone);
        EXPECT_EQ(error->code(), std::nullopt);
    }
    // Closing again, or closing what was never opened, is no failure.
    WalletCore::closeSession(session.id);
    WalletCore::closeSession(u"00000000000000000000000000000000"_s);
}

}  // namespace
}  // namespace kesto::test
