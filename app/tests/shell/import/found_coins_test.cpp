/*
 * Checks how the result of a wallet import is reckoned and worded. Coins are matched to addresses
 * by script, summed by kind up to a ceiling and tested for maturity by plain functions, which the
 * FoundCoins tests call on hand-built values without a model. The Summary tests start a model for
 * its own address and unit, build the summary widget from coins and a session, and read its labels
 * back by object name. The two builders at the top meet through a number: coin(n) pays to the
 * script of address(kind, n).
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QLabel>
#include <QLocale>

#include <limits>

#include "components/middle_elided_label.h"
#include "model/found_coins.h"
#include "shell/found_coins_summary.h"
#include "shell/skipped_descriptor_list.h"
#include "support/model_test.h"

namespace kesto::test {
namespace {

// The number makes both the address and its script, so two entries with the same number share a
// script. The key reference stays 0 where a test doesn't look at it.
ScanAddress address(const char* kind, int n, int keyRef = 0) {
    return {QStringLiteral("addr%1").arg(n), QStringLiteral("script%1").arg(n),
            QString::fromLatin1(kind), keyRef};
}

// A coin as the bridge's scan answer writes it, its value read as the answer is.
ScannedCoin coin(int script, const char* value, int vout = 0) {
    // Built from JSON rather than field by field, so that a malformed value takes the same path as
    // one in an answer. Coins made here share one txid; two coins of the same script are told
    // apart by their vout alone.
    return ScannedCoin::fromJson(
        QJsonObject{{QStringLiteral("txid"), QString(64, u'a')},
                    {QStringLiteral("vout"), vout},
                    {QStringLiteral("script"), QStringLiteral("script%1").arg(script)},
                    {QStringLiteral("value"), QString::fromLatin1(value)}});
}

// Plain fixtures: the test program runs one ctest test per suite of fixtures.
class FoundCoins : public ::testing::Test {};
class SkippedDescriptors : public ::testing::Test {};

TEST_F(FoundCoins, CoinsAreMatchedToTheFirstAddressOfTheirScriptInTheBridgesOrder) {
    const std::vector<ScanAddress> addresses{
        address("p2pkh", 1, 7),
        address("p2wpkh", 2, 8),
        {QStringLiteral("again"), QStringLiteral("script1"), QStringLiteral("p2tr"), 9}};
    // The coin of script 3 has no address and is dropped. The other two keep the order of the
    // coins, 2 before 1, not that of the addresses. Script 1 is listed twice, and its coin goes to
    // the p2pkh entry with key 7, not to the later p2tr entry with key 9.
    const std::vector<FoundCoin> found =
        foundCoins(addresses, {coin(2, "5", 0), coin(3, "6", 1), coin(1, "7", 2)});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].address, addresses[1]);
    EXPECT_EQ(found[1].address, addresses[0]);
    EXPECT_EQ(found[1].coin.vout, 2);
}

TEST_F(FoundCoins, ValuesThatAreNotCountsAreZero) {
    // 18446744073709551615 is the largest unsigned 64-bit value and reads as itself; one more
    // overflows and reads as 0. A leading plus is accepted. A minus, a fraction or a trailing
    // letter gives 0 rather than the part that could be read, such as 12 from "12a".
    const std::vector<std::pair<const char*, quint64>> cases{
        {"1200", 1200},
        {"+5", 5},
        {"", 0},
        {"-5", 0},
        {"1.5", 0},
        {"12a", 0},
        {"18446744073709551615", 18446744073709551615u},
        {"18446744073709551616", 0}};
    for (const auto& [text, litoshis] : cases) {
        // The outer parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((FoundCoin{coin(1, text), address("p2pkh", 1)}.litoshis()), litoshis) << text;
    }
}

TEST_F(FoundCoins, TotalsByKindComeInTheFixedOrderAndHoldAtTheMaximum) {
    // The unreadable "x" adds 0 but its coin is still counted, so p2tr has 2 coins and 10
    // litoshis. The nested coins would wrap to 0 at the maximum plus 1; their sum stays at the
    // maximum instead. The p2wsh coin gets no entry, and neither does p2wpkh, which has no coin
    // here.
    const std::vector<FoundCoin> found{
        {coin(1, "10"), address("p2tr", 1)},
        {coin(2, "20"), address("p2pkh", 2)},
        {coin(3, "x"), address("p2tr", 3)},
        {coin(4, "40"), address("p2wsh", 4)},
        {coin(5, "18446744073709551615"), address("p2shP2wpkh", 5)},
        {coin(6, "1"), address("p2shP2wpkh", 6)},
    };
    const std::vector<KindTotal> expected{
        {QStringLiteral("p2pkh"), 1, 20},
        {QStringLiteral("p2shP2wpkh"), 2, std::numeric_limits<quint64>::max()},
        {QStringLiteral("p2tr"), 2, 10},
    };
    EXPECT_EQ(kindTotals(found), expected);
    EXPECT_EQ(foundTotal(found), std::numeric_limits<quint64>::max());
    EXPECT_TRUE(kindTotals({}).empty());
}

TEST_F(FoundCoins, KindsHaveTheirLabels) {
    EXPECT_EQ(kindLabel(QStringLiteral("p2pkh")), "Legacy (L…)");
    EXPECT_EQ(kindLabel(QStringLiteral("p2shP2wpkh")), "Nested SegWit (M…)");
    EXPECT_EQ(kindLabel(QStringLiteral("p2wpkh")), "Native SegWit (ltc1q…)");
    EXPECT_EQ(kindLabel(QStringLiteral("p2tr")), "Taproot (ltc1p…)");
    // A kind without a label of its own is shown by its raw name.
    EXPECT_EQ(kindLabel(QStringLiteral("p2wsh")), "p2wsh");
}

TEST_F(FoundCoins, ACoinOfMiningMaturesAtItsHundredthConfirmation) {
    // Confirmations are tip - height + 1, and the blocks left are 100 less those, kept between 0
    // and 100. At tip 500, height 402 has 99 confirmations and waits for 1 block, while height 401
    // has 100 and waits for none. A height above the tip, a missing or negative height, and a tip
    // of -1 each give the full 100.
    const struct {
        std::optional<qint64> height;
        qint64 tip;
        qint64 blocksLeft;
    } cases[] = {
        {500, 500, 99},           {402, 500, 1},  {401, 500, 0}, {1, 500, 0}, {501, 500, 100},
        {std::nullopt, 500, 100}, {-1, 500, 100}, {0, -1, 100},
    };
    for (const auto& c : cases) {
        // A missing height is printed as -99, because -1 is a case of its own.
        EXPECT_EQ(blocksUntilMature(c.height, c.tip), c.blocksLeft)
            << c.height.value_or(-99) << " at " << c.tip;
    }
}

TEST_F(FoundCoins, ACoinbaseHasOneInputThatSpendsNoCoin) {
    // The input of a coinbase names no earlier output: its txid is all zeros and its index is the
    // largest 32-bit value.
    const QString none = QString(64, u'0') + QStringLiteral(":4294967295");
    const QString spent = QString(64, u'a') + QStringLiteral(":0");
    // Both halves must match and the input must be the only one. Zeros with index 0, the null
    // input beside a real one, and no input at all are not a coinbase.
    const std::vector<std::pair<std::vector<QString>, bool>> cases{
        {{none}, true},   {{none, spent}, false},
        {{spent}, false}, {{QString(64, u'0') + QStringLiteral(":0")}, false},
        {{}, false},
    };
    for (const auto& [inputs, coinbase] : cases) {
        EXPECT_EQ(isCoinbase(DecodedTransaction{QString(), inputs, {}}), coinbase) << inputs.size();
    }
}

// The session stands for a legacy wallet of 1,200 addresses unless a test changes it before it
// calls summary().
class Summary : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        // The expected texts are in US English form, such as "1,200" and "1.5". Fixing the default
        // locale keeps the machine's regional settings out of them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        holdWallet();
        startModel();
        session.format = QStringLiteral("legacy");
        for (int n = 0; n < 1200; ++n) session.addresses.push_back(address("p2pkh", n));
    }

    // The widget has no parent, so the returned pointer owns it. Held by a test's local, it goes
    // before the fixture's model, which it was given by reference.
    std::unique_ptr<FoundCoinsSummary> summary(std::vector<FoundCoin> found,
                                               std::vector<ImmatureCoin> immature = {}) {
        return std::make_unique<FoundCoinsSummary>(*model, std::move(found), std::move(immature),
                                                   session);
    }

    // Searches at any depth and doesn't ask whether a label is visible. An empty result means that
    // no such label exists, which is what the checks for absent lines rely on.
    static std::vector<QString> texts(QWidget& widget, const char* name) {
        std::vector<QString> all;
        for (const QLabel* label : widget.findChildren<QLabel*>(QString::fromLatin1(name))) {
            all.push_back(label->text());
        }
        return all;
    }

    WalletDatSession session;
};

TEST_F(Summary, OneCoinIsSingular) {
    // A coin is 100,000,000 litoshis, so 150,000,000 are 1.5 LTC.
    const auto shown = summary({{coin(3, "150000000"), address("p2pkh", 3)}});
    EXPECT_EQ(texts(*shown, "headline"), std::vector<QString>{"Found 1 coin, 1.5 LTC"});
    EXPECT_EQ(texts(*shown, "kindCount"), std::vector<QString>{"1 coin"});
    EXPECT_EQ(texts(*shown, "searched"),
              std::vector<QString>{"Searched 1,200 addresses (legacy wallet)."});
    EXPECT_EQ(texts(*shown, "next"),
              std::vector<QString>{"Next you'll review one transaction moving all of it to your "
                                   "address, " +
                                   ownAddress + ", less Litecoin's network fee."});
    EXPECT_TRUE(texts(*shown, "nothingFound").empty());
}

TEST_F(Summary, KindsComeInOrderWithTheirCountsAndTotalsInTheUsersUnit) {
    // The coins come as Taproot, Legacy, Taproot and Native SegWit, and their lines come out in
    // the fixed order of kinds. 100 + 200 + 300 litoshis and an unreadable value taken as 0 make
    // 600, which is 0.000006 LTC. The unreadable coin still counts as one of the four.
    const auto shown = summary({{coin(1, "100"), address("p2tr", 1)},
                                {coin(2, "200"), address("p2pkh", 2)},
                                {coin(3, "300"), address("p2tr", 3)},
                                {coin(4, "oops"), address("p2wpkh", 4)}});
    EXPECT_EQ(texts(*shown, "headline"), std::vector<QString>{"Found 4 coins, 0.000006 LTC"});
    EXPECT_EQ(texts(*shown, "kindLabel"),
              (std::vector<QString>{"Legacy (L…)", "Native SegWit (ltc1q…)", "Taproot (ltc1p…)"}));
    EXPECT_EQ(texts(*shown, "kindCount"), (std::vector<QString>{"1 coin", "1 coin", "2 coins"}));
    EXPECT_EQ(texts(*shown, "kindTotal"),
              (std::vector<QString>{"0.000002 LTC", "0 LTC", "0.000004 LTC"}));

    // The widget already built must rewrite its texts when the unit changes; it isn't made anew
    // here.
    model->setUnit(AmountUnit::litoshis);
    EXPECT_EQ(texts(*shown, "headline"), std::vector<QString>{"Found 4 coins, 600 litoshis"});
    EXPECT_EQ(texts(*shown, "kindTotal"),
              (std::vector<QString>{"200 litoshis", "0 litoshis", "400 litoshis"}));
}

TEST_F(Summary, NothingFoundNamesTheAddressesSearched) {
    session.format = QStringLiteral("descriptor");
    session.encrypted = true;
    const auto shown = summary({});
    EXPECT_EQ(texts(*shown, "nothingFound"),
              std::vector<QString>{"No coins found at this wallet's 1,200 addresses."});
    EXPECT_EQ(texts(*shown, "searched"),
              std::vector<QString>{"Searched 1,200 addresses (descriptor wallet, encrypted)."});
    // Nothing found is not a headline of 0 coins: the headline and the rows by kind aren't made at
    // all.
    EXPECT_TRUE(texts(*shown, "headline").empty());
    EXPECT_TRUE(texts(*shown, "kindLabel").empty());
}

// The headline counts only what the sweep takes; the coins of mining left out are said beside
// it, in the user's unit, with the blocks until the last of them can be spent.
TEST_F(Summary, CoinsOfMiningNotYetSpendableAreSaidApart) {
    // Two coins of 12.5 LTC make the 25 LTC, and the wait is the longer of 99 and 40 blocks, after
    // which both can be spent. The headline and the count by kind keep to the one spendable coin.
    const auto shown = summary({{coin(1, "252000000"), address("p2wpkh", 1)}},
                               {{{coin(2, "1250000000", 0), address("p2wpkh", 2)}, 99},
                                {{coin(2, "1250000000", 1), address("p2wpkh", 2)}, 40}});
    EXPECT_EQ(texts(*shown, "headline"), std::vector<QString>{"Found 1 coin, 2.52 LTC"});
    EXPECT_EQ(texts(*shown, "immature"),
              std::vector<QString>{"25 LTC from mining can be swept after 99 more blocks."});
    EXPECT_EQ(texts(*shown, "kindCount"), std::vector<QString>{"1 coin"});
    model->setUnit(AmountUnit::litoshis);
    EXPECT_EQ(texts(*shown, "immature"),
              std::vector<QString>{
                  "2,500,000,000 litoshis from mining can be swept after 99 more blocks."});

    // Only coins of mining: nothing to sweep yet, but something was found.
    const auto onlyMining = summary({}, {{{coin(2, "100000000"), address("p2pkh", 2)}, 1}});
    // The unit is still litoshis from the change above. A wait of 1 takes the singular "block".
    EXPECT_EQ(texts(*onlyMining, "immature"),
              std::vector<QString>{"100,000,000 litoshis from mining can be swept after 1 more "
                                   "block."});
    EXPECT_TRUE(texts(*onlyMining, "nothingFound").empty());
    EXPECT_TRUE(texts(*onlyMining, "headline").empty());
    EXPECT_TRUE(texts(*summary({}), "immature").empty());
}

// What the sweep can't include is said whatever was found: the file's scripts by their count,
// and the coins the scan can't see yet.
TEST_F(Summary, WhatTheSweepLeavesBehindIsSaid) {
    const QString unconfirmed =
        QStringLiteral("Coins still unconfirmed aren't found; import again once they confirm.");
    // An empty scriptLine means that the label must not exist, as with no scripts. One script
    // takes the singular throughout, and 1,234 take the plural and a grouped number. The line on
    // unconfirmed coins is expected in all four cases.
    const struct {
        qint64 scripts;
        bool found;
        std::vector<QString> scriptLine;
    } cases[] = {
        {0, true, {}},
        {0, false, {}},
        {1, true, {"This wallet also holds 1 script, such as a multisig, that isn't swept here."}},
        {1234,
         false,
         {"This wallet also holds 1,234 scripts, such as multisigs, that aren't swept here."}},
    };
    for (const auto& c : cases) {
        session.scriptCount = c.scripts;
        std::vector<FoundCoin> found;
        if (c.found) found.push_back({coin(1, "5000"), address("p2pkh", 1)});
        const auto shown = summary(std::move(found));
        EXPECT_EQ(texts(*shown, "scriptsLeftOut"), c.scriptLine) << c.scripts;
        EXPECT_EQ(texts(*shown, "unconfirmedLeftOut"), std::vector<QString>{unconfirmed})
            << c.scripts;
    }
}

TEST_F(SkippedDescriptors, SixAreListedAndMoreAreCounted) {
    // The reasons are numbered from 1, so the last one shown tells which entries were kept.
    const auto skipped = [](int count) {
        std::vector<SkippedDescriptor> list;
        for (int n = 1; n <= count; ++n) {
            list.push_back(
                {QStringLiteral("wsh(multi(2,…))#%1").arg(n), QStringLiteral("reason %1").arg(n)});
        }
        return list;
    };
    const SkippedDescriptorList six(skipped(6));
    EXPECT_EQ(six.findChild<QLabel*>(QStringLiteral("skippedTitle"))->text(),
              "Not searched (6): the wallet has these, but this wallet can't sweep them.");
    EXPECT_EQ(six.findChildren<QLabel*>(QStringLiteral("skippedReason")).size(), 6);
    EXPECT_EQ(six.findChild<QLabel*>(QStringLiteral("skippedMore")), nullptr);

    // Past six entries the first six stay and the rest become a number: seven give "reason 1" to
    // "reason 6" and "and 1 more". With exactly six that last label doesn't exist.
    const SkippedDescriptorList seven(skipped(7));
    const auto reasons = seven.findChildren<QLabel*>(QStringLiteral("skippedReason"));
    ASSERT_EQ(reasons.size(), 6);
    EXPECT_EQ(reasons.back()->text(), "reason 6");
    EXPECT_EQ(seven.findChild<QLabel*>(QStringLiteral("skippedMore"))->text(), "and 1 more");
}

TEST_F(SkippedDescriptors, AnEmptyDescriptorShowsOnlyItsReason) {
    // The first entry has no descriptor text, so it adds a reason but no descriptor label: two
    // reasons, one descriptor.
    const SkippedDescriptorList list({{QString(), QStringLiteral("a key without its private part")},
                                      {QStringLiteral("tr(xpub…/*)#abc"), QStringLiteral("no")}});
    EXPECT_EQ(list.findChildren<QLabel*>(QStringLiteral("skippedReason")).size(), 2);
    const auto descriptors = list.findChildren<MiddleElidedLabel*>();
    ASSERT_EQ(descriptors.size(), 1);
    EXPECT_EQ(descriptors[0]->fullText(), "tr(xpub…/*)#abc");
}

}  // namespace
}  // namespace kesto::test
