/*
 * Checks the cards that inFlightCards() derives from the model's deposits, withdrawals and
 * outgoing payments: which entries get one, its words, progress and tint, and the quiet note when
 * Litecoin blocks stay away. The helpers build entries with numbered transaction ids, ModelAccess
 * puts them into the model, and cards() derives the list afresh from the model and the fixture's
 * clock. The stall cases depend on order, because the model notes how long the height has stood
 * still between one status and the next. The remaining-time text is checked on its own.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <limits>

#include "screens/in_flight_cards.h"
#include "support/model_test.h"

// The in-progress cards as the model's deposits, withdrawals and payments make them.

namespace kesto::test {
namespace {

using namespace std::chrono_literals;
using Blocks = InFlightCard::Blocks;
using Steps = InFlightCard::Steps;

// The date the entries carry. The cards' sense of time comes from the fixture's clock instead.
const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

const QString confirmingDetail = QStringLiteral(
    "Waiting for a Litecoin block, usually within a few minutes. Litecoin doesn't "
    "replace a payment with a higher fee, so it can't be sped up; it confirms once "
    "a miner takes it.");

// Starts with a space because the amount paid goes in front of it.
const QString paidDetail = QStringLiteral(
    " is on its way; it confirms in the next Litecoin block, usually within a few minutes. If "
    "it's still waiting after half an hour, the bridge speeds it up by adding a payment with a "
    "higher fee that miners take together with it.");

QString stallNote(int minutes) {
    return QStringLiteral(
               "Litecoin hasn't found a block for %1 minutes. Blocks average 2.5 "
               "minutes but come at random; this continues when the next one arrives.")
        .arg(minutes);
}

DepositEntry deposit(const QString& status, qint64 confirmations, qint64 required,
                     const QString& amount = QStringLiteral("0.5"),
                     std::optional<QString> reason = std::nullopt, int number = 1) {
    // The 1 after the transaction id is the output's number, which ends the card's id as ":1".
    // Different values of `number` keep several deposits apart.
    return {numberedTxid(number), 1,        LenientDecimalLtc::readSigned(amount),
            confirmations,        required, status,
            std::move(reason),    {},       {}};
}

// The two amounts are written differently: `amount` in whole litoshis, so 25000000 is 0.25 LTC,
// and `pays` as a decimal in LTC.
Withdrawal withdrawal(const QString& status, std::optional<qint64> paymentConfirmations,
                      std::optional<QString> pays = std::nullopt,
                      const QString& amount = QStringLiteral("25000000")) {
    return {numberedTxid(2),
            QStringLiteral("ltc1qdestination"),
            amount,
            now,
            status,
            std::move(pays),
            QString(numberedTxid(3)),
            paymentConfirmations};
}

// The payment is 12,000,000 litoshis, shown as 0.12 LTC. Change of 0 adds no sentence to the card.
Outgoing payment(Network network, PaymentKind kind, quint64 change = 0, int number = 4) {
    return {numberedTxid(number), network,          kind, QStringLiteral("somewhere"),
            Litoshis(12'000'000), Litoshis(change), {},   now};
}

// Terms as the bridge writes its fee.
BridgeInfo info(const QString& vmFee) {
    BridgeInfo terms;
    terms.vmFee = StrictDecimalLtc::readSigned(vmFee);
    return terms;
}

// Leaves the height unset, so a run of these statuses never looks like a new block.
BridgeStatus blockAt(std::optional<qint64> blockTime) {
    BridgeStatus status;
    status.litecoinBlockTime = blockTime;
    return status;
}

class Cards : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        startModel();
        model->setUnit(AmountUnit::ltc);
        // A fee of 0.0001 LTC, or 10,000 litoshis, which the expected amounts below have taken
        // off.
        ModelAccess(*model).setInfo(info(QStringLiteral("0.0001")));
    }

    std::vector<InFlightCard> cards() const { return inFlightCards(*model, clock.now()); }

    // Uses EXPECT because ASSERT needs a function that returns nothing; with no card it hands back
    // a blank one, so the caller's checks fail instead of reading past the end.
    InFlightCard only() const {
        const std::vector<InFlightCard> shown = cards();
        EXPECT_EQ(shown.size(), 1u);
        return shown.empty() ? InFlightCard{} : shown.front();
    }
};

TEST_F(Cards, EachDepositStatusHasItsCard) {
    // The time left is the missing blocks at 2.5 minutes each: 2 of 6 leaves 4, so 10 minutes, and
    // 30 of 60 leaves 30, so 75 minutes, told as 1.5 hours. What arrives is the amount less the
    // fee, 0.5 - 0.0001 = 0.4999, and never less than 0. Statuses match by exact case: "Credited"
    // is treated as still confirming, while "credited" would have no card.
    const struct {
        DepositEntry entry;
        std::optional<InFlightCard::Progress> progress;
        QString detail;
        DynamicColor tint;
    } cases[] = {
        {deposit(QStringLiteral("confirming"), 2, 6), Blocks{2, 6},
         "2 of 6 confirmations. About 10 minutes left, then 0.4999 LTC arrives.",
         Palette::litecoinAccent},
        {deposit(QStringLiteral("seen"), 0, 1), Blocks{0, 1},
         "0 of 1 confirmations. About 3 minutes left, then 0.4999 LTC arrives.",
         Palette::litecoinAccent},
        // At or past the count, a status none of the others names still waits a block.
        {deposit(QStringLiteral("confirmed"), 9, 6), Blocks{9, 6},
         "9 of 6 confirmations. About 3 minutes left, then 0.4999 LTC arrives.",
         Palette::litecoinAccent},
        {deposit(QStringLiteral("Credited"), 30, 60), Blocks{30, 60},
         "30 of 60 confirmations. About 1.5 hours left, then 0.4999 LTC arrives.",
         Palette::litecoinAccent},
        {deposit(QStringLiteral("crediting"), 6, 6), Blocks{6, 6},
         "Confirmed. Crediting 0.4999 LTC now.", Palette::litecoinAccent},
        {deposit(QStringLiteral("waiting_for_capacity"), 6, 6), std::nullopt,
         "Confirmed, and waiting for room under the beta limit.", Palette::litecoinAccent},
        {deposit(QStringLiteral("held"), 6, 6, QStringLiteral("0.5"),
                 QStringLiteral("over the cap")),
         std::nullopt, "Held for a refund: over the cap", Palette::danger},
        {deposit(QStringLiteral("held"), 6, 6), std::nullopt,
         "Held for a refund: ", Palette::danger},
        // Less than the KESTO fee: nothing arrives.
        {deposit(QStringLiteral("confirming"), 1, 3, QStringLiteral("0.00005")), Blocks{1, 3},
         "1 of 3 confirmations. About 5 minutes left, then 0 LTC arrives.",
         Palette::litecoinAccent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.status.text().toStdString() + " " + c.detail.toStdString());
        ModelAccess(*model).setDeposits({c.entry});
        const InFlightCard card = only();
        EXPECT_EQ(card.id, numberedTxid(1) + QStringLiteral(":1"));
        // The title names the whole amount; the fee comes off in the detail alone.
        EXPECT_EQ(card.title, QStringLiteral("Moving ") +
                                  model->amountDisplay().format(c.entry.amount.size) +
                                  QStringLiteral(" to KESTO"));
        EXPECT_EQ(card.progress, c.progress);
        EXPECT_EQ(card.detail, c.detail);
        EXPECT_EQ(card.tint, c.tint);
        EXPECT_FALSE(card.quiet);
    }
}

TEST_F(Cards, CreditedAndRefundedDepositsHaveNone) {
    ModelAccess(*model).setDeposits(
        {deposit(QStringLiteral("credited"), 6, 6), deposit(QStringLiteral("refunded"), 6, 6)});
    EXPECT_TRUE(cards().empty());
}

TEST_F(Cards, WithoutTheBridgesTermsATenThousandthIsTakenOffEveryDeposit) {
    ModelAccess(*model).setInfo(std::nullopt);
    ModelAccess(*model).setDeposits(
        {deposit(QStringLiteral("crediting"), 6, 6, QStringLiteral("0.5"))});
    // Without terms 0.00001 LTC, or 1,000 litoshis, comes off: 0.5 becomes 0.49999.
    EXPECT_EQ(only().detail, "Confirmed. Crediting 0.49999 LTC now.");
    // Terms that state a fee of 0 are not the same as no terms: nothing comes off.
    ModelAccess(*model).setInfo(info(QStringLiteral("0")));
    EXPECT_EQ(only().detail, "Confirmed. Crediting 0.5 LTC now.");
}

TEST_F(Cards, EachWithdrawalStatusHasItsSteps) {
    // The last step stays open in every case, since a payout that has its block no longer has a
    // card.
    const auto stepsDone = [](bool kesto, bool paid) {
        return Steps{{QStringLiteral("Final on KESTO"), kesto},
                     {QStringLiteral("Paid on Litecoin"), paid},
                     {QStringLiteral("In a Litecoin block"), false}};
    };
    // "sending" isn't final yet, and "Pending" with a capital reads the same way; only the exact
    // "pending" ticks the first step. A paid card names what `pays` says: nothing given reads as
    // 0, a negative amount keeps its sign as U+2212, and "-0" loses it.
    const struct {
        Withdrawal entry;
        Steps steps;
        QString detail;
    } cases[] = {
        {withdrawal(QStringLiteral("sending"), std::nullopt), stepsDone(false, false),
         "Waiting for it to be final on KESTO, a few seconds."},
        {withdrawal(QStringLiteral("Pending"), std::nullopt), stepsDone(false, false),
         "Waiting for it to be final on KESTO, a few seconds."},
        {withdrawal(QStringLiteral("pending"), std::nullopt), stepsDone(true, false),
         "The bridge pays it within seconds."},
        {withdrawal(QStringLiteral("paid"), 0, QStringLiteral("0.2499")), stepsDone(true, true),
         QStringLiteral("0.2499 LTC") + paidDetail},
        {withdrawal(QStringLiteral("paid"), std::nullopt), stepsDone(true, true),
         QStringLiteral("0 LTC") + paidDetail},
        {withdrawal(QStringLiteral("paid"), std::nullopt, QStringLiteral("-0.1")),
         stepsDone(true, true), QStringLiteral("\u22120.1 LTC") + paidDetail},
        {withdrawal(QStringLiteral("paid"), std::nullopt, QStringLiteral("-0")),
         stepsDone(true, true), QStringLiteral("0 LTC") + paidDetail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.status.text().toStdString() + " " + c.detail.toStdString());
        ModelAccess(*model).setWithdrawals({c.entry});
        const InFlightCard card = only();
        EXPECT_EQ(card.id, numberedTxid(2));
        EXPECT_EQ(card.title, "Withdrawing 0.25 LTC to Litecoin");
        EXPECT_EQ(card.progress, std::optional<InFlightCard::Progress>(c.steps));
        EXPECT_EQ(card.detail, c.detail);
        EXPECT_EQ(card.tint, Palette::litecoinAccent);
    }
}

TEST_F(Cards, AWithdrawalWhosePayoutHasABlockOrIsUnknownHasNone) {
    // Of the paid ones, those with a count of 0 or none keep their card. A count of 1 ends it, and
    // so does -1.
    ModelAccess(*model).setWithdrawals({withdrawal(QStringLiteral("paid"), 1),
                                        withdrawal(QStringLiteral("paid"), -1),
                                        withdrawal(QStringLiteral("unknown"), std::nullopt)});
    EXPECT_TRUE(cards().empty());
}

TEST_F(Cards, AStoredAmountThatIsNotWholeLitoshisCountsAsNothing) {
    // A fraction, a sign, a leading space, an empty text and a number beyond 64 bits. Each is read
    // as 0, and the withdrawal still gets its card.
    for (const QString& amount : {QStringLiteral("0.5"), QStringLiteral("-5"), QStringLiteral(" 5"),
                                  QString(), QStringLiteral("99999999999999999999")}) {
        ModelAccess(*model).setWithdrawals(
            {withdrawal(QStringLiteral("pending"), std::nullopt, {}, amount)});
        EXPECT_EQ(only().title, "Withdrawing 0 LTC to Litecoin") << amount.toStdString();
    }
}

TEST_F(Cards, ALitecoinPaymentWaitsForItsBlockAndKestoPaymentsHaveNone) {
    const Steps sent{{QStringLiteral("Sent"), true},
                     {QStringLiteral("In a Litecoin block"), false}};
    // This deposit is credited and so has no card itself, yet it still removes the card of the
    // payment with the same transaction id, number 7.
    ModelAccess(*model).setDeposits(
        {deposit(QStringLiteral("credited"), 6, 6, QStringLiteral("0.5"), {}, 7)});
    // Six payments leave three cards: the KESTO payment, the withdrawal and the move whose deposit
    // is listed drop out. The 3,000,000 litoshis of change on number 12 become the 0.03 LTC at the
    // end of its detail.
    ModelAccess(*model).setOutgoing({
        payment(Network::litecoin, PaymentKind::send, 0, 10),
        payment(Network::litecoin, PaymentKind::sweep, 0, 11),
        payment(Network::litecoin, PaymentKind::moveIn, 3'000'000, 12),
        payment(Network::kesto, PaymentKind::send, 0, 14),
        payment(Network::litecoin, PaymentKind::withdraw, 0, 16),
        // The bridge lists this move's deposit (credited, even), whose card takes over.
        payment(Network::litecoin, PaymentKind::moveIn, 0, 7),
    });
    const std::vector<InFlightCard> shown = cards();
    ASSERT_EQ(shown.size(), 3u);
    const struct {
        QString id;
        QString title;
        QString detail;
    } expected[] = {
        {numberedTxid(10), "Sending 0.12 LTC on Litecoin", confirmingDetail},
        {numberedTxid(11), "Sweeping 0.12 LTC into your wallet", confirmingDetail},
        {numberedTxid(12), "Moving 0.12 LTC to KESTO",
         confirmingDetail + QStringLiteral(" 0.03 LTC change comes back when it confirms.")},
    };
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].id, expected[i].id);
        EXPECT_EQ(shown[i].title, expected[i].title);
        EXPECT_EQ(shown[i].detail, expected[i].detail);
        EXPECT_EQ(shown[i].progress, std::optional<InFlightCard::Progress>(sent));
        EXPECT_EQ(shown[i].tint, Palette::litecoinAccent);
        EXPECT_FALSE(shown[i].quiet);
    }
}

TEST_F(Cards, DepositsComeFirstThenWithdrawalsThenPaymentsEachInTheModelsOrder) {
    ModelAccess(*model).setDeposits(
        {deposit(QStringLiteral("confirming"), 0, 6, QStringLiteral("1"), {}, 21),
         deposit(QStringLiteral("credited"), 6, 6, QStringLiteral("1"), {}, 22),
         deposit(QStringLiteral("confirming"), 0, 6, QStringLiteral("1"), {}, 23)});
    // The names are about time, but `later` goes into the list first. The cards must keep that
    // order and not sort by status or age.
    Withdrawal later = withdrawal(QStringLiteral("pending"), std::nullopt);
    later.txid = numberedTxid(31);
    Withdrawal earlier = withdrawal(QStringLiteral("sending"), std::nullopt);
    earlier.txid = numberedTxid(32);
    ModelAccess(*model).setWithdrawals({later, earlier});
    ModelAccess(*model).setOutgoing({payment(Network::litecoin, PaymentKind::send, 0, 41),
                                     payment(Network::litecoin, PaymentKind::send, 0, 42)});
    std::vector<QString> ids;
    for (const InFlightCard& card : cards()) ids.push_back(card.id);
    // Number 22 is credited and drops out, and its neighbours close up in their order.
    EXPECT_EQ(ids, (std::vector<QString>{numberedTxid(21) + ":1", numberedTxid(23) + ":1",
                                         numberedTxid(31), numberedTxid(32), numberedTxid(41),
                                         numberedTxid(42)}));
}

TEST_F(Cards, TheAmountsFollowTheUnit) {
    ModelAccess(*model).setDeposits(
        {deposit(QStringLiteral("crediting"), 6, 6, QStringLiteral("0.5"))});
    model->setUnit(AmountUnit::litoshis);
    // 0.5 LTC is 50,000,000 litoshis; less the fee of 10,000 that leaves 49,990,000. The deposit
    // isn't set again, so the texts are made anew from the unit.
    EXPECT_EQ(only().title, "Moving 50,000,000 litoshis to KESTO");
    EXPECT_EQ(only().detail, "Confirmed. Crediting 49,990,000 litoshis now.");
    // The price is in cents: 8000 is $80.00, so 0.5 LTC comes to $40.00.
    ModelAccess(*model).setPrice(LTCPrice{8000, clock.now()});
    ModelAccess(*model).setUsdReady(true);
    model->setUnit(AmountUnit::usd);
    EXPECT_EQ(only().title, "Moving $40.00 to KESTO");
}

TEST_F(Cards, LateLitecoinBlocksGetTheQuietNote) {
    // One entry of each kind that waits for a Litecoin block, and a crediting deposit that has all
    // of its blocks.
    ModelAccess(*model).setDeposits(
        {deposit(QStringLiteral("confirming"), 1, 6),
         deposit(QStringLiteral("crediting"), 6, 6, QStringLiteral("1"), {}, 5)});
    ModelAccess(*model).setWithdrawals(
        {withdrawal(QStringLiteral("paid"), 0, QStringLiteral("0.2"))});
    ModelAccess(*model).setOutgoing({payment(Network::litecoin, PaymentKind::send)});
    // The program has seen the height stand still for longer than any block's age below.
    ModelAccess(*model).setStatus(blockAt(std::nullopt));
    // Three hours is more than the largest block age below, 7200 seconds. The note tells the
    // smaller of the two times, so here the block's age decides.
    clock.advance(3h);
    const qint64 nowSeconds = clock.now().toSecsSinceEpoch();
    // The note starts at 900 seconds, and minutes are rounded down: 3599 seconds are 59. A block
    // dated in the future, at zero or below, or not at all gives no note, and the largest value
    // must not overflow into one.
    const struct {
        std::optional<qint64> blockTime;
        std::optional<QString> note;
    } cases[] = {
        {nowSeconds - 899, std::nullopt},
        {nowSeconds - 900, stallNote(15)},
        {nowSeconds - 3599, stallNote(59)},
        {nowSeconds - 7200, stallNote(120)},
        {nowSeconds + 3600, std::nullopt},
        {0, std::nullopt},
        {-5, std::nullopt},
        {std::nullopt, std::nullopt},
        {std::numeric_limits<qint64>::max(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blockTime.value_or(-1));
        ModelAccess(*model).setStatus(blockAt(c.blockTime));
        const std::vector<InFlightCard> shown = cards();
        ASSERT_EQ(shown.size(), 4u);
        EXPECT_EQ(shown[0].quiet, c.note);  // confirming deposit
        // A crediting deposit waits for no further block, so a late one doesn't concern it.
        EXPECT_FALSE(shown[1].quiet);       // crediting deposit
        EXPECT_EQ(shown[2].quiet, c.note);  // paid withdrawal
        EXPECT_EQ(shown[3].quiet, c.note);  // Litecoin payment
    }
    ModelAccess(*model).setStatus(std::nullopt);
    // With no status at all there is no block time to judge by, even after the three hours.
    EXPECT_FALSE(cards().front().quiet);
    // The seconds of the clock count: 899.9 s is still under the 900.
    EXPECT_FALSE(blockStallNote(blockAt(nowSeconds - 900), clock.now().addMSecs(-100), 3h));
}

// With the clock half an hour ahead, as after a wake before the time server corrects it, the
// cards said Litecoin hadn't found a block for 30 minutes while blocks came every few.
TEST_F(Cards, AClockSetAheadRaisesNoStallNote) {
    // A Litecoin payment without a block, so that there is a card that could carry the note.
    ModelAccess(*model).setOutgoing({payment(Network::litecoin, PaymentKind::send)});
    // The bridge dates its blocks by the true time, which the clock runs ahead of.
    QDateTime trueTime = clock.now();
    qint64 height = 2'000'000;
    // A new block, 10 seconds old by the true time and one higher than the last. The rising height
    // is what restarts the wait.
    const auto blockFound = [&] {
        BridgeStatus status = blockAt(trueTime.toSecsSinceEpoch() - 10);
        status.litecoinHeight = ++height;
        ModelAccess(*model).setStatus(status);
    };
    blockFound();
    // Shifts the clock but not trueTime, so from here the blocks look half an hour older than they
    // are.
    clock.set(30min);
    for (int block = 0; block < 12; ++block) {
        // Twelve rounds of 150 seconds make 30 minutes, twice the limit, yet the height never
        // stands still for more than 150 seconds. The block's age alone would pass 900 seconds in
        // every round.
        clock.advance(150s);
        trueTime = trueTime.addSecs(150);
        blockFound();
        EXPECT_EQ(only().quiet, std::nullopt) << block;
    }
}

// Blocks that really stop are told once the program itself has seen the height stand still for
// 15 minutes, with the smaller of that age and the block's by the clock: after a start with an
// old block too, and whatever the clock is set to.
TEST_F(Cards, ARealStallIsToldOnceTheProgramSawTheHeightStandStill) {
    ModelAccess(*model).setOutgoing({payment(Network::litecoin, PaymentKind::send)});
    // The note gives the smaller of two ages. With a block 40 minutes old at the start, the
    // program has seen 15 minutes when the clock says 55, so it tells 15. With the clock set back
    // by 5, the block looks 10 minutes old after 15, which is under the limit, and 15 after 20.
    const struct {
        const char* name;
        std::chrono::minutes blockAge;  // at the first status
        std::chrono::minutes clockSet;  // just after it
        std::optional<QString> after15;
        std::optional<QString> after20;
    } cases[] = {
        {"a block just found", 0min, 0min, stallNote(15), stallNote(20)},
        {"a block already old at the start", 40min, 0min, stallNote(15), stallNote(20)},
        {"a clock set ahead", 0min, 30min, stallNote(15), stallNote(20)},
        {"a clock set back", 0min, -5min, std::nullopt, stallNote(15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No status yet, as at a start.
        ModelAccess(*model).setStatus(std::nullopt);
        // Dated by the clock before it is shifted, so that clockSet then changes the block's
        // apparent age.
        BridgeStatus status =
            blockAt(clock.now().addSecs(-60 * c.blockAge.count()).toSecsSinceEpoch());
        status.litecoinHeight = 2'000'000;
        ModelAccess(*model).setStatus(status);
        // The shift comes after the status, so it falls within the time in which the height is
        // watched. That wait must not count it.
        clock.set(c.clockSet);
        // The poll loop's reads bring the same height.
        const auto polled = [&](std::chrono::seconds later) {
            // Time passes before the status arrives again with its old height; a repeated status
            // must not restart the wait.
            clock.advance(later);
            ModelAccess(*model).setStatus(status);
            return only().quiet;
        };
        // The waits add up: 899 seconds, then 900, then 20 minutes. The first two sit on either
        // side of the limit.
        EXPECT_EQ(polled(899s), std::nullopt);
        EXPECT_EQ(polled(1s), c.after15);
        EXPECT_EQ(polled(5min), c.after20);
        // The next block ends it.
        status.litecoinHeight += 1;
        // The true time, with the clock's shift taken out, as the bridge would date a block found
        // now.
        status.litecoinBlockTime = clock.now().addSecs(-60 * c.clockSet.count()).toSecsSinceEpoch();
        ModelAccess(*model).setStatus(status);
        EXPECT_EQ(only().quiet, std::nullopt);
        // Takes the shift back, so that the next case starts from an unshifted clock.
        clock.set(-c.clockSet);
    }
}

TEST(RemainingTime, CountsTwoAndAHalfMinutesABlock) {
    // Holds the default locale to put back at the end. The texts below are written with a decimal
    // point, so the test sets its own locale.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Anything below one block counts as one, and 2.5 minutes read as 3. Under an hour the minutes
    // are rounded: 23 blocks are 57.5, so 58. From 24 blocks on the time goes to the nearest half
    // hour: 29 are 72.5 minutes, still an hour, while 30 are 75, halfway, and go up to 1.5 hours.
    // 1000 blocks are 2500 minutes, about 41.7 hours, told as 41.5.
    const struct {
        qint64 blocks;
        const char* text;
    } cases[] = {
        {-3, "About 3 minutes"}, {0, "About 3 minutes"},     {1, "About 3 minutes"},
        {2, "About 5 minutes"},  {4, "About 10 minutes"},    {23, "About 58 minutes"},
        {24, "About an hour"},   {29, "About an hour"},      {30, "About 1.5 hours"},
        {41, "About 1.5 hours"}, {42, "About 2 hours"},      {53, "About 2 hours"},
        {100, "About 4 hours"},  {1000, "About 41.5 hours"},
    };
    for (const auto& c : cases) EXPECT_EQ(remainingTimeText(c.blocks), c.text) << c.blocks;
    // 2.5 times this count doesn't fit in 64 bits. The words aren't fixed here, only that some
    // come back.
    EXPECT_FALSE(remainingTimeText(std::numeric_limits<qint64>::max()).isEmpty());
    QLocale::setDefault(before);
}

TEST_F(Cards, CountsAtTheLimitsOfTheirTypeDoNotStopIt) {
    // In both entries the difference between required and seen confirmations goes beyond 64 bits,
    // once in each direction.
    ModelAccess(*model).setDeposits(
        {deposit(QStringLiteral("confirming"), std::numeric_limits<qint64>::min(),
                 std::numeric_limits<qint64>::max()),
         deposit(QStringLiteral("confirming"), std::numeric_limits<qint64>::max(),
                 std::numeric_limits<qint64>::min(), QStringLiteral("1"), {}, 2)});
    const std::vector<InFlightCard> shown = cards();
    ASSERT_EQ(shown.size(), 2u);
    // The first is told in hours, so the huge remainder didn't wrap round to a negative one; the
    // second is past its count and waits for one block, like "9 of 6" above.
    EXPECT_TRUE(shown[0].detail.contains(u"hours left"));
    EXPECT_TRUE(shown[1].detail.contains(u"About 3 minutes left"));
}

}  // namespace
}  // namespace kesto::test
