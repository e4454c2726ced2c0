#include <QJsonDocument>
#include <QSignalSpy>

#include "model/held_coins.h"
#include "record_samples.h"
#include "support/bridge_answers.h"
#include "support/https_test_server.h"
#include "support/model_test.h"
#include "support/notification_server.h"

namespace kesto::test {
namespace {

using namespace std::chrono_literals;
using answers::json;

HistoryEntry listed(const QString& txid, qint64 confirmations) {
    HistoryEntry entry;
    entry.txid = txid;
    entry.net = SignedAmount{Litoshis(10'000'000), true};
    entry.confirmations = confirmations;
    return entry;
}

DepositEntry deposit(int number, const QString& status,
                     std::optional<QString> credited = std::nullopt) {
    DepositEntry entry;
    entry.txid = sampleTxid(number);
    entry.vout = number % 3;
    entry.amount = LenientDecimalLtc::readSigned(u"0.75");
    entry.status = DepositState(status);
    if (credited) entry.credited = LenientDecimalLtc::readSigned(*credited);
    return entry;
}

std::vector<QString> txids(const std::vector<Outgoing>& records) {
    std::vector<QString> ids;
    for (const auto& record : records) ids.push_back(record.txid);
    return ids;
}

class OutgoingReconciliation : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        holdWallet();
    }

    std::size_t storedCount() const {
        return static_cast<std::size_t>(
            QJsonDocument::fromJson(stored(QStringLiteral("outgoing.") + ownAddress).toByteArray())
                .array()
                .size());
    }
};

TEST_F(OutgoingReconciliation, DropsWhatItsNetworkShowsMinedOrLongUnlisted) {
    AppModel& m = startModel();
    const QDateTime t = clock.now();
    ModelAccess(m).setOutgoing({
        sampleOutgoing(1, t, Network::kesto),                    // mined
        sampleOutgoing(2, t.addSecs(-7200), Network::kesto),     // listed unconfirmed for 2 h
        sampleOutgoing(3, t.addSecs(-3601), Network::kesto),     // unlisted past the hour
        sampleOutgoing(4, t.addSecs(-3600), Network::kesto),     // unlisted, just the hour
        sampleOutgoing(5, t.addSecs(-7200), Network::litecoin),  // the other network's
        sampleOutgoing(6, t, Network::litecoin),                 // mined on the other network
        sampleOutgoing(7, t, Network::kesto),                    // listed 0 and then 3
    });
    ModelAccess(m).loops().reconcileOutgoing(
        Network::kesto,
        {listed(sampleTxid(1), 1), listed(sampleTxid(2), 0), listed(sampleTxid(6), 5),
         listed(sampleTxid(7), 0), listed(sampleTxid(7), 3)});
    EXPECT_EQ(txids(m.outgoing()),
              (std::vector<QString>{sampleTxid(2), sampleTxid(4), sampleTxid(5), sampleTxid(6),
                                    sampleTxid(7)}));
    EXPECT_EQ(storedCount(), 5u);

    ModelAccess(m).loops().reconcileOutgoing(Network::litecoin, {listed(sampleTxid(6), 1)});
    EXPECT_EQ(txids(m.outgoing()),
              (std::vector<QString>{sampleTxid(2), sampleTxid(4), sampleTxid(7)}));
    EXPECT_EQ(storedCount(), 3u);
}

TEST_F(OutgoingReconciliation, SavesNothingWhenNothingIsDropped) {
    AppModel& m = startModel();
    ModelAccess(m).setOutgoing({sampleOutgoing(1, clock.now())});
    QSignalSpy changes(&m, &AppModel::outgoingChanged);
    ModelAccess(m).loops().reconcileOutgoing(Network::kesto, {listed(sampleTxid(1), 0)});
    ModelAccess(m).loops().reconcileOutgoing(Network::litecoin, {});
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(stored(QStringLiteral("outgoing.") + ownAddress).isValid());
}

// A withdrawal whose transaction never reached the chain used to stay "sending" for ever.
TEST_F(OutgoingReconciliation, AWithdrawalWhosePaymentWasNeverListedEndsUnknown) {
    AppModel& m = startModel();
    const QDateTime hourAgo = clock.now().addSecs(-3601);
    Outgoing lost = sampleOutgoing(1, hourAgo);
    lost.kind = PaymentKind::withdraw;
    Outgoing mined = sampleOutgoing(2, hourAgo);
    mined.kind = PaymentKind::withdraw;
    ModelAccess(m).setOutgoing({lost, mined, sampleOutgoing(3, hourAgo)});
    ModelAccess(m).setWithdrawals({sampleWithdrawal(1, hourAgo), sampleWithdrawal(2, hourAgo),
                                   sampleWithdrawal(3, hourAgo, QStringLiteral("pending"))});

    ModelAccess(m).loops().reconcileOutgoing(Network::kesto, {listed(sampleTxid(2), 1)});
    EXPECT_TRUE(m.outgoing().empty());
    std::vector<QString> statuses;
    for (const auto& record : m.withdrawals()) statuses.push_back(record.status.text());
    EXPECT_EQ(statuses, (std::vector<QString>{"unknown", "sending", "pending"}));

    const AppModel& restarted = startModel();
    EXPECT_EQ(restarted.withdrawals().front().status.text(), "unknown");
}

std::vector<QString> statusesOf(const std::vector<Withdrawal>& records) {
    std::vector<QString> statuses;
    for (const auto& record : records) statuses.push_back(record.status.text());
    return statuses;
}

// A program ended between a withdrawal's record and its payment's kept "Withdrawing …" in
// progress for ever: with no outgoing record, nothing ever ended it.
TEST_F(OutgoingReconciliation, AWithdrawalWithoutItsPaymentEndsUnknownUnlessKestoShowedIt) {
    const QDateTime t = clock.now();
    store(QStringLiteral("withdrawals.") + ownAddress,
          storedText(std::vector<Withdrawal>{
              sampleWithdrawal(1, t),  // never shown
              sampleWithdrawal(2, t),  // listed unconfirmed
              sampleWithdrawal(3, t),  // listed on the pass before, no longer
              sampleWithdrawal(4, t, QStringLiteral("pending")),
          }));
    AppModel& m = startModel();
    ASSERT_EQ(m.withdrawals().size(), 4u);
    ModelAccess(m).loops().reconcileOutgoing(Network::kesto, {listed(sampleTxid(3), 0)});
    clock.advance(1h);
    ModelAccess(m).loops().reconcileOutgoing(Network::kesto, {listed(sampleTxid(2), 0)});
    EXPECT_EQ(statusesOf(m.withdrawals()),
              (std::vector<QString>{"sending", "sending", "sending", "pending"}));

    clock.advance(1s);
    // Another network's history says nothing of KESTO transactions.
    ModelAccess(m).loops().reconcileOutgoing(Network::litecoin, {});
    EXPECT_EQ(statusesOf(m.withdrawals()),
              (std::vector<QString>{"sending", "sending", "sending", "pending"}));
    ModelAccess(m).loops().reconcileOutgoing(Network::kesto, {listed(sampleTxid(2), 0)});
    EXPECT_EQ(statusesOf(m.withdrawals()),
              (std::vector<QString>{"unknown", "sending", "sending", "pending"}));
    EXPECT_TRUE(m.outgoing().empty());
    EXPECT_EQ(statusesOf(startModel().withdrawals()),
              (std::vector<QString>{"unknown", "sending", "sending", "pending"}));
}

// A clock a day ahead when a payment was recorded held its coins, and said they would be
// released "after an hour", for a day.
class RecordsDatedAhead : public OutgoingReconciliation {
  protected:
    static constexpr qint64 heldValue = 90'000'000;

    // The KESTO view of a confirmed coin that `payment` spends, the bridge listing nothing.
    AddressView coinSpentBy(const Outgoing& payment) const {
        const QString outpoint = payment.spent.front();
        const Utxo coin{outpoint.left(64), 0, QString::number(heldValue), QString(), 1};
        return AddressView{ownAddress, Litoshis(heldValue), QStringLiteral("0"), {coin}, {}};
    }

    std::optional<QString> note(const AppModel& m) const {
        return heldCoinsNote(m.amountDisplay(), *m.vm(), m.outgoing(), Network::kesto);
    }

    // One pass's reconciling with what the bridge lists.
    static void pass(AppModel& m) {
        ModelAccess(m).loops().reconcileOutgoing(Network::kesto, m.vm()->history);
    }
};

TEST_F(RecordsDatedAhead, HoldForAnHourOfTheProgramsClock) {
    AppModel& m = startModel();
    Outgoing payment = sampleOutgoing(1, clock.now().addDays(1));
    payment.kind = PaymentKind::withdraw;
    ModelAccess(m).setOutgoing({payment});
    ModelAccess(m).setWithdrawals(
        {sampleWithdrawal(1, payment.time), sampleWithdrawal(2, clock.now().addDays(1))});
    ModelAccess(m).setVm(coinSpentBy(payment));
    const QString held =
        m.amountDisplay().format(heldValue) + QStringLiteral(
                                                  " held by a payment the bridge doesn't show yet; "
                                                  "released when it does or after an hour");

    pass(m);
    clock.advance(1h);
    pass(m);
    EXPECT_EQ(note(m), held);
    EXPECT_EQ(heldLitoshis(*m.vm(), m.outgoing(), Network::kesto), quint64(heldValue));
    EXPECT_EQ(statusesOf(m.withdrawals()), (std::vector<QString>{"sending", "sending"}));

    clock.advance(1s);
    pass(m);
    EXPECT_EQ(note(m), std::nullopt);
    EXPECT_EQ(heldLitoshis(*m.vm(), m.outgoing(), Network::kesto), 0u);
    EXPECT_TRUE(m.outgoing().empty());
    EXPECT_EQ(storedCount(), 0u);
    EXPECT_EQ(statusesOf(m.withdrawals()), (std::vector<QString>{"unknown", "unknown"}));
    // The stored dates stay as they were written.
    const QJsonArray kept =
        QJsonDocument::fromJson(stored(QStringLiteral("withdrawals.") + ownAddress).toByteArray())
            .array();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(Withdrawal::fromJson(kept[0]).time, payment.time);
}

// The clock put back after the record was made: the record is then ahead of it, and its hour
// counts from when the program first saw it so.
TEST_F(RecordsDatedAhead, AClockPutBackCountsFromWhenTheRecordWasFirstAhead) {
    AppModel& m = startModel();
    const Outgoing payment = sampleOutgoing(1, clock.now());
    ModelAccess(m).setOutgoing({payment});
    ModelAccess(m).setVm(coinSpentBy(payment));
    clock.advance(30min);
    pass(m);
    clock.set(-24h);
    pass(m);
    clock.advance(1h);
    pass(m);
    ASSERT_TRUE(note(m));

    // Put back once more while it is held: it ends an hour after that, not once the clock has
    // caught up with its first hour.
    clock.set(-2h);
    pass(m);
    clock.advance(1h + 1s);
    pass(m);
    EXPECT_EQ(note(m), std::nullopt);
    EXPECT_TRUE(m.outgoing().empty());
}

// A record made again under its txid, with a new date, counts from that date.
TEST_F(RecordsDatedAhead, ARecordMadeAgainCountsFromItsNewDate) {
    AppModel& m = startModel();
    Outgoing payment = sampleOutgoing(1, clock.now().addDays(1));
    ModelAccess(m).setOutgoing({payment});
    ModelAccess(m).setVm(coinSpentBy(payment));
    pass(m);
    clock.advance(50min);
    payment.time = clock.now();
    ModelAccess(m).setOutgoing({payment});
    clock.advance(50min);
    pass(m);
    EXPECT_TRUE(note(m));
    clock.advance(10min + 1s);
    pass(m);
    EXPECT_EQ(note(m), std::nullopt);
}

class DepositNotices : public ModelTest {};

TEST_F(DepositNotices, TheFirstPassOnlyRecords) {
    AppModel& m = startModel();
    takeNotices();
    ModelAccess(m).setDeposits({deposit(1, "credited"), deposit(2, "pending")});
    ModelAccess(m).loops().processDeposits();
    EXPECT_TRUE(takeNotices().empty());
    EXPECT_EQ(m.knownDepositStatus(),
              (AppModel::DepositStatuses{
                  {sampleTxid(1) + QStringLiteral(":1"), QStringLiteral("credited")},
                  {sampleTxid(2) + QStringLiteral(":2"), QStringLiteral("pending")}}));
    ModelAccess(m).loops().processDeposits();
    EXPECT_TRUE(takeNotices().empty());
}

TEST_F(DepositNotices, TellOfEachDepositJustCredited) {
    AppModel& m = startModel();
    takeNotices();
    ModelAccess(m).setDeposits({deposit(1, "pending"), deposit(3, "pending")});
    ModelAccess(m).loops().processDeposits();

    ModelAccess(m).setDeposits({deposit(1, "credited", QStringLiteral("0.5")),
                                deposit(2, "credited"), deposit(3, "crediting"),
                                deposit(4, "credited", QStringLiteral("-0.25")),
                                deposit(5, "credited", QStringLiteral("-0"))});
    ModelAccess(m).loops().processDeposits();
    std::vector<QString> bodies;
    for (const Notice& notice : takeNotices()) {
        EXPECT_EQ(notice.title, "Deposit credited");
        bodies.push_back(notice.body);
    }
    EXPECT_EQ(bodies,
              (std::vector<QString>{
                  "0.5 LTC is in your KESTO balance.", "0.75 LTC is in your KESTO balance.",
                  "−0.25 LTC is in your KESTO balance.", "0 LTC is in your KESTO balance."}));

    m.setUnit(AmountUnit::litoshis);
    ModelAccess(m).setDeposits(
        {deposit(1, "credited", QStringLiteral("0.5")), deposit(6, "credited")});
    ModelAccess(m).loops().processDeposits();
    const std::vector<Notice> notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].body, "75,000,000 litoshis is in your KESTO balance.");
}

TEST_F(DepositNotices, ADepositListedTwiceCountsByItsFirstStatus) {
    AppModel& m = startModel();
    takeNotices();
    ModelAccess(m).setDeposits({deposit(1, "pending"), deposit(1, "credited")});
    ModelAccess(m).loops().processDeposits();
    EXPECT_EQ(m.knownDepositStatus()->value(sampleTxid(1) + QStringLiteral(":1")).text(),
              "pending");
    ModelAccess(m).loops().processDeposits();
    // The second listing is credited while the first one's status was pending.
    EXPECT_EQ(takeNotices().size(), 1u);
}

class WithdrawalPolls : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        holdWallet();
        store(QStringLiteral("server"), bridge.url().toString());
    }

    void answer(int number, const json& body, std::chrono::milliseconds delay = 0ms) {
        ScriptedAnswer scripted = ScriptedAnswer::json(200, body.dump());
        scripted.delay = delay;
        bridge.answer("/api/pegout/" + sampleTxid(number).toStdString(), std::move(scripted));
    }

    std::vector<std::string> pegOutRequests() const {
        std::vector<std::string> paths;
        for (const RecordedRequest& request : bridge.requests()) paths.push_back(request.path);
        return paths;
    }

    static std::string pathOf(int number) {
        return "/api/pegout/" + sampleTxid(number).toStdString();
    }

    HttpsTestServer bridge;
};

TEST_F(WithdrawalPolls, StoreTheBridgesWordButUnknownNeverReplacesSending) {
    AppModel& m = startModel();
    ModelAccess(m).setWithdrawals({sampleWithdrawal(1, clock.now()),
                                   sampleWithdrawal(2, clock.now(), QStringLiteral("pending")),
                                   sampleWithdrawal(3, clock.now())});
    answer(1, answers::pegOut("unknown"));
    answer(2, answers::pegOut("unknown"));
    answer(3, {{"status", "pending"},
               {"pays", "0.0999"},
               {"paymentTxid", "abc"},
               {"paymentConfirmations", 0}});
    run(ModelAccess(m).loops().pollWithdrawals());

    const std::vector<Withdrawal> records = m.withdrawals();
    EXPECT_EQ(records[0].status.text(), "sending");
    EXPECT_EQ(records[1].status.text(), "unknown");
    EXPECT_EQ(records[2].status.text(), "pending");
    EXPECT_EQ(records[2].pays, KeptDecimalLtc(QStringLiteral("0.0999")));
    EXPECT_EQ(records[2].paymentTxid, "abc");
    EXPECT_EQ(records[2].paymentConfirmations, 0);
    EXPECT_EQ(pegOutRequests(), (std::vector<std::string>{pathOf(1), pathOf(2), pathOf(3)}));
    EXPECT_EQ(startModel().withdrawals(), records);
}

TEST_F(WithdrawalPolls, TellOnceOfAWithdrawalPaid) {
    AppModel& m = startModel();
    takeNotices();
    ModelAccess(m).setWithdrawals({sampleWithdrawal(1, clock.now(), QStringLiteral("pending"))});
    answer(1, {{"status", "paid"}, {"pays", "0.0999"}, {"paymentTxid", "abc"}});
    run(ModelAccess(m).loops().pollWithdrawals());
    const std::vector<Notice> notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "Withdrawal paid");
    EXPECT_EQ(notices[0].body, "0.0999 LTC is on its way to ltc1qpay… on Litecoin.");

    // Paid without a confirmed payout is asked again, and tells nothing new.
    run(ModelAccess(m).loops().pollWithdrawals());
    EXPECT_TRUE(takeNotices().empty());
    EXPECT_EQ(pegOutRequests().size(), 2u);

    answer(1, {{"status", "paid"}, {"paymentTxid", "abc"}, {"paymentConfirmations", 2}});
    run(ModelAccess(m).loops().pollWithdrawals());
    run(ModelAccess(m).loops().pollWithdrawals());
    EXPECT_EQ(pegOutRequests().size(), 3u);
    EXPECT_TRUE(takeNotices().empty());
}

TEST_F(WithdrawalPolls, APaidAnswerWithoutAnAmountTellsOfNothing) {
    AppModel& m = startModel();
    takeNotices();
    ModelAccess(m).setWithdrawals({sampleWithdrawal(1, clock.now())});
    answer(1, answers::pegOut("paid"));
    run(ModelAccess(m).loops().pollWithdrawals());
    const std::vector<Notice> notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].body, "0 LTC is on its way to ltc1qpay… on Litecoin.");
}

TEST_F(WithdrawalPolls, AFailedAnswerLeavesItsRecordAndTheRestGoOn) {
    AppModel& m = startModel();
    ModelAccess(m).setWithdrawals(
        {sampleWithdrawal(1, clock.now()), sampleWithdrawal(2, clock.now())});
    bridge.answer(pathOf(1), ScriptedAnswer::json(500, R"({"error":"down"})"));
    answer(2, answers::pegOut("pending"));
    run(ModelAccess(m).loops().pollWithdrawals());
    EXPECT_EQ(m.withdrawals()[0], sampleWithdrawal(1, clock.now()));
    EXPECT_EQ(m.withdrawals()[1].status.text(), "pending");
}

TEST_F(WithdrawalPolls, AnEmptyListIsStoredOnEveryPoll) {
    AppModel& m = startModel();
    run(ModelAccess(m).loops().pollWithdrawals());
    EXPECT_EQ(stored(QStringLiteral("withdrawals.") + ownAddress).toByteArray(), "[]");
    store(QStringLiteral("withdrawals.") + ownAddress, "[]x");
    run(ModelAccess(m).loops().pollWithdrawals());
    EXPECT_EQ(stored(QStringLiteral("withdrawals.") + ownAddress).toByteArray(), "[]");
    EXPECT_TRUE(bridge.requests().empty());
}

// A withdrawal recorded during the poll moved the polled record: the answer used to be
// dropped while the notice went out, and the next poll told of the same payout again.
TEST_F(WithdrawalPolls, AnAnswerFindsItsRecordAfterANewWithdrawalMovedIt) {
    AppModel& m = startModel();
    takeNotices();
    ModelAccess(m).setWithdrawals({sampleWithdrawal(1, clock.now(), QStringLiteral("pending"))});
    answer(1, {{"status", "paid"}, {"pays", "0.5"}}, 300ms);

    QCoro::Task<> poll = ModelAccess(m).loops().pollWithdrawals();
    std::vector<Withdrawal> moved = m.withdrawals();
    moved.insert(moved.begin(), sampleWithdrawal(2, clock.now()));
    ModelAccess(m).setWithdrawals(moved);
    run(std::move(poll));

    EXPECT_EQ(m.withdrawals()[0].status.text(), "sending");
    EXPECT_EQ(m.withdrawals()[1].status.text(), "paid");
    EXPECT_EQ(m.withdrawals()[1].pays, KeptDecimalLtc(QStringLiteral("0.5")));
    EXPECT_EQ(takeNotices().size(), 1u);

    answer(2, answers::pegOut("unknown"));
    answer(1, {{"status", "paid"}, {"pays", "0.5"}});
    run(ModelAccess(m).loops().pollWithdrawals());
    EXPECT_TRUE(takeNotices().empty());
}

TEST_F(WithdrawalPolls, AnAnswerForARecordThatIsGoneIsDroppedWithoutANotice) {
    AppModel& m = startModel();
    takeNotices();
    ModelAccess(m).setWithdrawals({sampleWithdrawal(1, clock.now())});
    answer(1, answers::pegOut("paid"), 300ms);
    QCoro::Task<> poll = ModelAccess(m).loops().pollWithdrawals();
    ModelAccess(m).setWithdrawals({});
    run(std::move(poll));
    EXPECT_TRUE(m.withdrawals().empty());
    EXPECT_TRUE(takeNotices().empty());
}

// A server or wallet change during the poll: its answers belong to what was before.
TEST_F(WithdrawalPolls, AnswersOfAnEarlierGenerationAreDropped) {
    AppModel& m = startModel();
    takeNotices();
    ModelAccess(m).setWithdrawals({sampleWithdrawal(1, clock.now())});
    answer(1, answers::pegOut("paid"), 300ms);
    QCoro::Task<> poll = ModelAccess(m).loops().pollWithdrawals();
    ModelAccess(m).advanceGeneration();
    run(std::move(poll));
    EXPECT_EQ(m.withdrawals()[0].status.text(), "sending");
    EXPECT_TRUE(takeNotices().empty());
}

}  // namespace
}  // namespace kesto::test
