/*
 * Checks the text, link and accessible name an activity row makes from a signed net amount, its
 * confirmations and the current display. The feed stands in for the model: rows made through
 * `feed.make` are handed each changed display, while rows built directly keep to what they are
 * given. Amounts start as decimal LTC text, which `entryOf` turns into the row's entry.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QUrl>

#include "amount_display_feed.h"
#include "components/activity_row.h"
#include "components/tx_link.h"

namespace kesto {
namespace {

const QString txid =
    QStringLiteral("4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b");
const QUrl server(QStringLiteral("https://bridge.example/"));

// The row's entry of a decimal LTC text, read as leniently as any text can be.
ActivityEntry entryOf(const QString& net, qint64 confirmations) {
    return {txid, LenientDecimalLtc::readSigned(net), confirmations, std::nullopt};
}

class ActivityRowTest : public ::testing::Test {
  protected:
    QString shown(const ActivityRow& row) const {
        // `isVisibleTo` tells whether the label would show if the row did; `isVisible` would be
        // false for rows that are never shown, as in the tests that use this.
        return row.amount()->text() + (row.pending()->isVisibleTo(&row) ? " pending" : "");
    }

    test::AmountDisplayFeed feed;
};

TEST_F(ActivityRowTest, ShowsTheChangeToTheBalanceWithItsSign) {
    // Zero has two forms: “-0” shows no sign, while “0” and unreadable text such as “abc” show a
    // plus. One LTC is 100,000,000 litoshis, so 12.5 LTC reads 1,250,000,000, and a single one
    // takes the singular.
    const struct {
        QString net;
        qint64 confirmations;
        AmountUnit unit;
        QString shown;
    } cases[] = {
        {"0.25", 0, AmountUnit::ltc, "+0.25 LTC pending"},
        {"-0.5", 3, AmountUnit::ltc, "\u22120.5 LTC"},
        {"-0", 1, AmountUnit::ltc, "0 LTC"},
        {"0", 1, AmountUnit::ltc, "+0 LTC"},
        {"abc", 1, AmountUnit::ltc, "+0 LTC"},
        {"-0.00000001", 1, AmountUnit::litoshis, "\u22121 litoshi"},
        {"12.5", 2, AmountUnit::litoshis, "+1,250,000,000 litoshis"},
        // Dollars without a usable price show LTC.
        {"0.5", 1, AmountUnit::usd, "+0.5 LTC"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.net.toStdString() + " in " + rawText(entry.unit).toStdString());
        // Set before the row is built, since the feed doesn't know this row and can't update it
        // later.
        feed.setUnit(entry.unit);
        const ActivityRow row(feed.display(), Network::kesto,
                              entryOf(entry.net, entry.confirmations), server);
        EXPECT_EQ(shown(row), entry.shown);
        ASSERT_TRUE(row.link()->url().has_value());
        EXPECT_EQ(row.link()->url()->toString(), "https://bridge.example/#/tx/" + txid);
    }
}

TEST_F(ActivityRowTest, FollowsTheDisplayAndTheEntry) {
    const auto row = feed.make<ActivityRow>(Network::litecoin, entryOf("-0.5", 0), server);
    EXPECT_EQ(shown(*row), "\u22120.5 LTC pending");
    feed.setUnit(AmountUnit::litoshis);
    EXPECT_EQ(shown(*row), "\u221250,000,000 litoshis pending");
    // 8000 cents is $80.00 for one LTC, so half of one comes to $40.00. The unit changes last,
    // when the price and the ready flag are already in place.
    feed.setPrice(feed.priceAged(8000, 0));
    feed.setUsdReady(true);
    feed.setUnit(AmountUnit::usd);
    EXPECT_EQ(shown(*row), "\u2212$40.00 pending");
    // The first confirmation ends the pending state, and the new entry keeps the dollar display.
    row->setEntry(entryOf("-0.5", 1));
    EXPECT_EQ(shown(*row), "\u2212$40.00");
}

// Tab reaches the link, which says what the row shows; the id stays in its description.
TEST_F(ActivityRowTest, TheLinkReadsTheDirectionTheAmountAndTheNetwork) {
    const struct {
        QString net;
        qint64 confirmations;
        Network network;
        QString name;
    } cases[] = {
        {"0.25", 0, Network::kesto, "Received 0.25 LTC on KESTO, pending"},
        {"-0.5", 3, Network::litecoin, "Sent 0.5 LTC on Litecoin"},
        {"-0", 1, Network::kesto, "0 LTC on KESTO"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name.toStdString());
        ActivityRow row(feed.display(), entry.network, entryOf(entry.net, entry.confirmations),
                        server);
        row.show();
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(row.link());
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->role(), QAccessible::Link);
        EXPECT_EQ(link->text(QAccessible::Name), entry.name);
        // The description shortens the id to its first ten and last six characters,
        // “4a5e1e4baa…eda33b”.
        EXPECT_EQ(link->text(QAccessible::Description), txid.left(10) + u'…' + txid.right(6));
    }
    // A new entry or unit says the new amount.
    ActivityRow row(feed.display(), Network::kesto, entryOf("0.25", 0), server);
    row.setEntry(entryOf("0.25", 1));
    feed.setUnit(AmountUnit::litoshis);
    // This row wasn't made by the feed, so the changed display is handed over here; without that
    // the name would still be in LTC.
    row.setAmountDisplay(feed.display());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(row.link())->text(QAccessible::Name),
              "Received 25,000,000 litoshis on KESTO");
}

}  // namespace
}  // namespace kesto
