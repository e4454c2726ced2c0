/*
 * Takes wallet files from the test data through their whole life in the real core: inspect, open,
 * plan a sweep, sign it and close. Opening yields a session id and a list of addresses, each with
 * a key reference, and later requests name the session and those references instead of keys. The
 * sweep tests share a fixture that opens the unencrypted wallet and makes up coins paid to three
 * of its addresses. Signing takes the unsigned transaction of an earlier plan, so planning has to
 * come first and the session must still be open.
 */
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

// The directory is a string literal supplied by the build, joined to the literal after it at
// compile time.
QString wallet(const char* name) {
    return QStringLiteral(KESTO_APP_TEST_DATA_DIR "/wallets/") + QString::fromUtf8(name);
}

const QString plainWallet = wallet("ltc-regtest-plain-wallet.dat");
const QString encryptedWallet = wallet("ltc-regtest-encrypted-wallet.dat");
const QString descriptorWallet = wallet("bitcoincore-0.21.1-wallet.dat");
// Planning and signing are both expected to give this sentence once the session is closed.
const QString gone = QStringLiteral("the imported wallet was closed or timed out; open it again");

class WalletFiles : public CoreClientTest {};

TEST_F(WalletFiles, InspectTellsWhatEachFileIs) {
    struct Case {
        QString path;
        // In order: the format, whether the file is encrypted, a count, which for the legacy files
        // is that of their keys, and the network.
        WalletDatInfo info;
    };
    const Case cases[] = {
        {plainWallet, {QStringLiteral("legacy"), false, 69, QStringLiteral("regtest")}},
        {encryptedWallet, {QStringLiteral("legacy"), true, 40, QStringLiteral("regtest")}},
        {descriptorWallet, {QStringLiteral("descriptor"), true, 1, QStringLiteral("mainnet")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WalletCore::inspectWalletDat(c.path), c.info) << c.path.toStdString();
        // With no attempt named, the request must leave the member out, so exactly two members are
        // expected.
        EXPECT_EQ(lastRequest(),
                  (QJsonObject{{QStringLiteral("op"), QStringLiteral("inspectWalletDat")},
                               {QStringLiteral("path"), c.path}}));
    }
}

TEST_F(WalletFiles, FailuresCarryTheReadersSentenceAndCode) {
    struct Case {
        const char* name;
        std::function<void()> run;
        QString message;
        // Not optional, unlike in the payment failures: each problem with a file here must come
        // with a code that a caller can branch on.
        QString code;
    };
    const QString missing = wallet("no-such-wallet.dat");
    // A file that exists and can be read but holds plain text, which separates "not a wallet" from
    // the read error above.
    const QString notAWallet = QStringLiteral(KESTO_APP_TEST_DATA_DIR "/SOURCES.md");
    const Case cases[] = {
        {"inspect of a missing file", [&] { WalletCore::inspectWalletDat(missing); },
         QStringLiteral("The wallet file could not be read: No such file or directory."),
         QStringLiteral("io")},
        {"open of a missing file", [&] { WalletCore::openWalletDat(missing, std::nullopt); },
         QStringLiteral("The wallet file could not be read: No such file or directory."),
         QStringLiteral("io")},
        {"inspect of a text file", [&] { WalletCore::inspectWalletDat(notAWallet); },
         QStringLiteral("This file is not a Litecoin Core (or Bitcoin Core) wallet."),
         QStringLiteral("notAWallet")},
        {"open of an encrypted file without its passphrase",
         [] { WalletCore::openWalletDat(encryptedWallet, std::nullopt); },
         QStringLiteral("This wallet is encrypted. Enter its passphrase."),
         QStringLiteral("encrypted")},
        {"open with a wrong passphrase",
         [] { WalletCore::openWalletDat(encryptedWallet, u"dwc-fixture-pas"); },
         QStringLiteral("The passphrase is not correct for this wallet."),
         QStringLiteral("wrongPassphrase")},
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
    EXPECT_EQ(lastRequest(),
              (QJsonObject{{QStringLiteral("op"), QStringLiteral("openWalletDat")},
                           {QStringLiteral("path"), encryptedWallet},
                           {QStringLiteral("passphrase"), QStringLiteral("dwc-fixture-pass")}}));
    // The id is 16 bytes as 32 lowercase hex digits and differs between opens, so only its form is
    // checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(session.id).hasMatch());
    EXPECT_EQ(session.format, QStringLiteral("legacy"));
    EXPECT_TRUE(session.encrypted);
    EXPECT_EQ(session.network, QStringLiteral("regtest"));
    EXPECT_TRUE(session.skipped.empty());
    // Three addresses for each of the 40 compressed keys but the 12 of the MWEB keychain, in
    // key-number order.
    ASSERT_EQ(session.addresses.size(), 84u);
    // A pay-to-public-key-hash script: 76a914, the 20-byte hash, then 88ac. It is the first of the
    // three addresses of the first key.
    EXPECT_EQ(session.addresses[0],
              (ScanAddress{QStringLiteral("mtFEUgmHUnx4kfxurPa14qetRhpQUjGeZE"),
                           QStringLiteral("76a9148ba07d2c06615f2b14e9474fc5fa7e895e24660388ac"),
                           QStringLiteral("p2pkh"), 0}));
    std::set<QString> kinds;
    for (std::size_t i = 0; i < session.addresses.size(); ++i) {
        // The reference equals the position in the list, so it identifies one address and not one
        // key: the three addresses of a key have three different references.
        EXPECT_EQ(session.addresses[i].keyRef, static_cast<qint64>(i));
        kinds.insert(session.addresses[i].kind);
    }
    // Compared as a set, so a missing kind and an unexpected fourth both fail.
    EXPECT_EQ(kinds, (std::set<QString>{QStringLiteral("p2pkh"), QStringLiteral("p2shP2wpkh"),
                                        QStringLiteral("p2wpkh")}));
    WalletCore::closeSession(session.id);
}

// The plain wallet's session, with coins made up for three of its addresses of different kinds.
class Sweep : public WalletFiles {
  protected:
    // The session comes first because the addresses to pay are known only from its answer, and the
    // coins need the funding transaction that pays those addresses. A failed assertion here keeps
    // the test body from running.
    void SetUp() override {
        WalletFiles::SetUp();
        session = WalletCore::openWalletDat(plainWallet, std::nullopt);
        EXPECT_EQ(lastRequest(),
                  (QJsonObject{{QStringLiteral("op"), QStringLiteral("openWalletDat")},
                               {QStringLiteral("path"), plainWallet}}));
        // 69 keys, 12 of them the MWEB keychain's, each of the rest compressed but one.
        ASSERT_EQ(session.addresses.size(), 169u);
        // Takes the first address of each kind, so paid[0] is p2pkh, paid[1] p2shP2wpkh and
        // paid[2] p2wpkh. A sweep of the three coins thus signs three different kinds of input.
        for (const QString& kind :
             {QStringLiteral("p2pkh"), QStringLiteral("p2shP2wpkh"), QStringLiteral("p2wpkh")}) {
            for (const ScanAddress& address : session.addresses) {
                if (address.kind == kind) {
                    paid.push_back(address);
                    break;
                }
            }
        }
        ASSERT_EQ(paid.size(), 3u);
        // The outputs follow the order of `paid` and add up to 600,000 litoshis.
        funding = fundingTransaction(
            {{100'000, paid[0].script}, {200'000, paid[1].script}, {300'000, paid[2].script}},
            '\x22');
        rawTxs = {{funding.txid, funding.hex}};
        for (qint64 vout = 0; vout < 3; ++vout) {
            // Output number and position in `paid` agree, so each coin names the reference of the
            // address it was really paid to. The core checks this pairing.
            coins.push_back({funding.txid, vout, paid[static_cast<std::size_t>(vout)].keyRef});
        }
        // Into the wallet's last p2wpkh address, in the file's own regtest form.
        to = session.addresses.back();
    }

    void TearDown() override {
        // Runs after a failed test as well, and after the test that closes the session itself,
        // which works because closing twice is no failure.
        WalletCore::closeSession(session.id);
        WalletFiles::TearDown();
    }

    WalletDatSession session;
    // One address of each kind, in the order of the funding outputs.
    std::vector<ScanAddress> paid;
    Funding funding;
    WalletCore::RawTransactions rawTxs;
    std::vector<SweepCoin> coins;
    ScanAddress to;
};

TEST_F(Sweep, PlanSendsItsFieldsAndOneOutputCarriesTheTotalLessTheFee) {
    const SweepPlan swept = WalletCore::planSweepSession(session.id, coins, rawTxs, to.address, 3);
    // Built from the same coins in the same order. Here vout and keyRef must travel as numbers and
    // txid as text.
    QJsonArray inputs;
    for (const SweepCoin& coin : coins) {
        inputs.append(QJsonObject{{QStringLiteral("txid"), coin.txid},
                                  {QStringLiteral("vout"), coin.vout},
                                  {QStringLiteral("keyRef"), coin.keyRef}});
    }
    EXPECT_EQ(lastRequest(),
              (QJsonObject{{QStringLiteral("op"), QStringLiteral("planSweepSession")},
                           {QStringLiteral("session"), session.id},
                           {QStringLiteral("inputs"), inputs},
                           {QStringLiteral("rawTxs"), QJsonObject{{funding.txid, funding.hex}}},
                           {QStringLiteral("toAddress"), to.address},
                           {QStringLiteral("feeRate"), 3}}));
    EXPECT_EQ(swept.plan.totalIn, 600'000u);
    EXPECT_GT(swept.plan.fee, 0u);
    // The fee is a whole number of virtual bytes times the rate, so at rate 3 it must divide by 3.
    // The exact size is left open.
    EXPECT_EQ(swept.plan.fee % 3, 0u);
    // A single output and no change: whatever the fee doesn't take goes to the target address,
    // written in the regtest form it was given in.
    EXPECT_EQ(swept.plan.outputs,
              (std::vector<PlannedOutput>{{600'000 - swept.plan.fee, to.script,
                                           QStringLiteral("address"), to.address, std::nullopt}}));
    // Version 2 as four little-endian bytes, the start of a raw transaction.
    EXPECT_TRUE(swept.unsignedHex.startsWith(QStringLiteral("02000000")))
        << swept.unsignedHex.toStdString();
}

TEST_F(Sweep, BuildSignsExactlyTheReviewedPlan) {
    const SweepPlan swept = WalletCore::planSweepSession(session.id, coins, rawTxs, to.address, 2);
    // The arguments repeat those of the plan, and the plan's unsigned hex goes along so that the
    // core can tell whether what it is about to sign is still the same.
    const SignedTransaction built =
        WalletCore::buildSweepSession(session.id, coins, rawTxs, to.address, 2, swept.unsignedHex);
    EXPECT_EQ(lastRequest().value(u"unsignedHex"), swept.unsignedHex);
    EXPECT_EQ(lastRequest().value(u"feeRate"), 2);
    EXPECT_EQ(built.fee, swept.plan.fee);

    const DecodedTransaction decoded = WalletCore::decodeTx(built.hex);
    EXPECT_EQ(decoded.txid, built.txid);
    // The inputs keep the order of `coins`.
    EXPECT_EQ(decoded.inputs, (std::vector<QString>{funding.txid + QStringLiteral(":0"),
                                                    funding.txid + QStringLiteral(":1"),
                                                    funding.txid + QStringLiteral(":2")}));
    ASSERT_EQ(decoded.outputs.size(), 1u);
    // Value and script decide where the money goes, so these are compared with the plan and the
    // target.
    EXPECT_EQ(decoded.outputs[0].value, swept.plan.outputs[0].value);
    EXPECT_EQ(decoded.outputs[0].script, to.script);

    QString changed = swept.unsignedHex;
    // The last two digits are the final byte of the four-byte lock time. The text still has the
    // shape of a transaction with the same inputs and outputs, yet it must be refused, so even a
    // change outside the payment itself counts.
    changed.replace(changed.size() - 2, 2, QStringLiteral("01"));
    const auto error = coreErrorOf(
        [&] { WalletCore::buildSweepSession(session.id, coins, rawTxs, to.address, 2, changed); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              QStringLiteral("the sweep changed since it was reviewed; nothing was signed"));
    EXPECT_EQ(error->code(), std::nullopt);
}

TEST_F(Sweep, FailuresOfTheSweepAreTheCoresSentences) {
    // Everything but the list of coins stays valid, so an error can only come from the coins.
    const auto planError = [&](const std::vector<SweepCoin>& which) {
        return coreErrorOf(
            [&] { WalletCore::planSweepSession(session.id, which, rawTxs, to.address, 2); });
    };
    const auto nothing = planError({});
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->message(), QStringLiteral("there is nothing to sweep"));

    std::vector<SweepCoin> swapped = coins;
    // The first coin pays paid[0] but now claims the reference of paid[1], a real key of the same
    // session. The refusal therefore concerns the pairing and not an unknown reference, and its
    // message names output 0 and the claimed reference.
    swapped[0].keyRef = paid[1].keyRef;
    const auto wrongKey = planError(swapped);
    ASSERT_TRUE(wrongKey);
    EXPECT_EQ(wrongKey->message(), QStringLiteral("output ") + funding.txid +
                                       QStringLiteral(":0 is not paid to key ") +
                                       QString::number(paid[1].keyRef));
    EXPECT_EQ(wrongKey->code(), std::nullopt);
}

TEST_F(Sweep, AClosedSessionIsGoneForEveryLaterRequest) {
    // Planned while the session is still open, so that the later signing request carries a genuine
    // unsigned transaction and fails for the closed session alone.
    const SweepPlan swept = WalletCore::planSweepSession(session.id, coins, rawTxs, to.address, 2);
    WalletCore::closeSession(session.id);
    EXPECT_EQ(lastRequest(), (QJsonObject{{QStringLiteral("op"), QStringLiteral("closeSession")},
                                          {QStringLiteral("session"), session.id}}));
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
        // Neither request may fall back on the earlier plan; both get the same sentence, without a
        // code.
        EXPECT_EQ(error->message(), gone);
        EXPECT_EQ(error->code(), std::nullopt);
    }
    // Closing again, or closing what was never opened, is no failure.
    WalletCore::closeSession(session.id);
    // An id in the right form that no open in this test returned. An exception from either call
    // would fail the test.
    WalletCore::closeSession(QStringLiteral("00000000000000000000000000000000"));
}

}  // namespace
}  // namespace kesto::test
