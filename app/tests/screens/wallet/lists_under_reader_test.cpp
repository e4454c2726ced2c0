/*
 * Feeds the wallet view one set of lists after another through the model and reads its
 * accessibility tree while rows and cards are built, kept and let go. Small builders make numbered
 * history entries, deposits and withdrawals, so the same number in two steps stands for the same
 * transaction. The first test swaps the lists' content and walks the tree both before and after
 * the event loop has run. The second hands over equal data again and checks that no row is made
 * and no name or description event is raised.
 */
#include <QAccessible>
#include <QCoreApplication>

#include <vector>

#include "screens/activity.h"
#include "screens/in_flight_card_view.h"
#include "screens/in_flight_view.h"
#include "support/accessible_events.h"
#include "support/accessible_texts.h"
#include "support/amount_texts.h"
#include "support/screen_reader.h"
#include "wallet_test.h"

// The wallet view's lists rebuilt while a screen reader follows them: the activity of both
// networks and the in-progress cards, whose rows come and go with every refresh.
namespace kesto::test {
namespace {

// The number alone decides the id, so an entry repeated in a later step with other confirmations
// is the same transaction moving on, not a new row.
HistoryEntry spokenEntry(int number, const QString& net, qint64 confirmations) {
    return {numberedTxid(number), LenientDecimalLtc::readSigned(net), confirmations, {}};
}

AddressView spokenView(std::vector<HistoryEntry> history) {
    return {ownAddress, ltc(u"1.25"), QStringLiteral("0"), {}, std::move(history)};
}

DepositEntry spokenDeposit(int number, const QString& status, qint64 confirmations) {
    DepositEntry entry;
    entry.txid = numberedTxid(number);
    entry.vout = 0;
    entry.amount = LenientDecimalLtc::readSigned(u"1");
    entry.confirmations = confirmations;
    entry.required = 6;
    entry.status = status;
    return entry;
}

// The amount is in litoshis, 150,000,000 or 1.5 LTC, while what is paid out is a decimal in LTC,
// 1.4999. A payment id exists just for "paid", and its number is moved up by 1000 so that it can't
// match another id of these tests: withdrawal 5 is paid by transaction 1005.
Withdrawal spokenWithdrawal(int number, const QString& status) {
    Withdrawal entry;
    entry.txid = numberedTxid(number);
    entry.to = QStringLiteral("ltc1qdestinationaddress");
    entry.amount = QStringLiteral("150000000");
    entry.status = status;
    if (status == QStringLiteral("paid")) {
        entry.pays = QStringLiteral("1.4999");
        entry.paymentTxid = numberedTxid(number + 1000);
    }
    return entry;
}

class WalletListsUnderReader : public WalletScreenTest {};

TEST_F(WalletListsUnderReader, EveryRebuildOfTheActivityAndTheCards) {
    // Made before the view, so that the reader is already there when the first rows are built.
    ScreenReader reader;
    startWallet();
    WalletView& view = showView();
    // The steps build on one another, as one view lives through the whole table. Entry 1 stays
    // through the first three with 0, 1 and 2 confirmations, goes with "nothing" and then has to
    // be made anew. The card count is deposits plus withdrawals: one and two make 3, and once
    // withdrawal 4 is gone, one and one make 2.
    const struct {
        const char* step;
        std::vector<HistoryEntry> kesto;
        std::vector<HistoryEntry> litecoin;
        std::vector<DepositEntry> deposits;
        std::vector<Withdrawal> withdrawals;
        std::size_t cards;
    } steps[] = {
        {"one of each",
         {spokenEntry(1, QStringLiteral("0.5"), 0)},
         {spokenEntry(2, QStringLiteral("-0.25"), 1)},
         {spokenDeposit(3, QStringLiteral("confirming"), 1)},
         {spokenWithdrawal(4, QStringLiteral("sending")),
          spokenWithdrawal(5, QStringLiteral("paid"))},
         3},
        {"new rows on top, the deposit's blocks gone",
         {spokenEntry(6, QStringLiteral("1"), 0), spokenEntry(1, QStringLiteral("0.5"), 1)},
         {spokenEntry(7, QStringLiteral("2"), 0)},
         {spokenDeposit(3, QStringLiteral("waiting_for_capacity"), 6)},
         {spokenWithdrawal(4, QStringLiteral("pending")),
          spokenWithdrawal(5, QStringLiteral("paid"))},
         3},
        {"the deposit confirming again, a withdrawal gone",
         {spokenEntry(1, QStringLiteral("0.5"), 2)},
         {},
         {spokenDeposit(3, QStringLiteral("confirming"), 2)},
         {spokenWithdrawal(5, QStringLiteral("paid"))},
         2},
        {"nothing", {}, {}, {}, {}, 0},
        {"everything back",
         {spokenEntry(1, QStringLiteral("0.5"), 0)},
         {spokenEntry(2, QStringLiteral("-0.25"), 1)},
         {spokenDeposit(3, QStringLiteral("confirming"), 1)},
         {spokenWithdrawal(4, QStringLiteral("sending")),
          spokenWithdrawal(5, QStringLiteral("paid"))},
         3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        ModelAccess(*model).setVm(spokenView(step.kesto));
        ModelAccess(*model).setLtc(spokenView(step.litecoin));
        ModelAccess(*model).setDeposits(step.deposits);
        ModelAccess(*model).setWithdrawals(step.withdrawals);
        // Checked before any event is processed: the lists have to follow the model within the
        // setter calls themselves.
        EXPECT_EQ(view.kestoActivity()->rows().size(), step.kesto.size());
        EXPECT_EQ(view.litecoinActivity()->rows().size(), step.litecoin.size());
        EXPECT_EQ(view.inFlight()->cardViews().size(), step.cards);
        // Read as a reader walks it, before the rows let go meet the event loop and after.
        EXPECT_GT(readTree(QAccessible::queryAccessibleInterface(&view)), 1);
        QCoreApplication::processEvents();
        // Titles are looked for after the events have run, since new cards show once the layout
        // has placed them.
        for (const InFlightCardView* card : view.inFlight()->cardViews()) {
            EXPECT_TRUE(readsAloud(view, card->card().title));
        }
        // Processing events here leaves deferred deletions queued, so they are sent by hand. The
        // second walk then meets the tree with the dropped rows really destroyed, where an
        // interface still pointing at one would be read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_GT(readTree(QAccessible::queryAccessibleInterface(&view)), 1);
    }
    EXPECT_GT(reader.elementsRead(), 0);
}

// A poll that brings every list as it was, and a new price while amounts show in LTC: no row or
// card is made, and no name or description is set again, which a reader would say again of the
// element it is on.
TEST_F(WalletListsUnderReader, APollThatChangesNothingTellsNothing) {
    startWallet();
    WalletView& view = showView();
    const auto poll = [&] {
        ModelAccess(*model).setVm(spokenView({spokenEntry(1, QStringLiteral("0.5"), 0)}));
        ModelAccess(*model).setLtc(spokenView({spokenEntry(2, QStringLiteral("-0.25"), 1)}));
        ModelAccess(*model).setDeposits({spokenDeposit(3, QStringLiteral("confirming"), 1)});
        ModelAccess(*model).setWithdrawals({spokenWithdrawal(4, QStringLiteral("pending"))});
    };
    poll();
    // Counts rows ever made, not rows present: a row replaced by an equal one would leave the
    // list's size alone but raise this number. One entry on each network makes 2, and one deposit
    // with one withdrawal makes 2 cards.
    const std::size_t rows =
        view.kestoActivity()->column().rowsMade() + view.litecoinActivity()->column().rowsMade();
    const std::size_t cards = view.inFlight()->column().rowsMade();
    ASSERT_EQ(rows, 2u);
    ASSERT_EQ(cards, 2u);
    // Starts after the first poll, whose new rows may well raise events of their own.
    AccessibleEvents events;

    poll();
    ModelAccess(*model).setPrice(LTCPrice{8000, QDateTime::currentDateTimeUtc()});
    poll();
    for (const AccessibleEvents::Event& event : events.events()) {
        EXPECT_NE(event.type, QAccessible::NameChanged) << event.name.toStdString();
        EXPECT_NE(event.type, QAccessible::DescriptionChanged) << event.name.toStdString();
    }
    EXPECT_EQ(
        view.kestoActivity()->column().rowsMade() + view.litecoinActivity()->column().rowsMade(),
        rows);
    EXPECT_EQ(view.inFlight()->column().rowsMade(), cards);
}

}  // namespace
}  // namespace kesto::test
