#include <QAccessible>
#include <QCoreApplication>
#include <QPointer>

#include <vector>

#include "bridge_view_test.h"
#include "screens/deposit_list.h"
#include "screens/move_in_view.h"
#include "screens/withdraw_view.h"
#include "screens/withdrawal_list.h"
#include "support/accessible_texts.h"
#include "support/patience.h"
#include "support/screen_reader.h"

// The bridge screens' lists rebuilt while a screen reader follows them: no element it was told
// of may outlive the row it stands for.
namespace kesto::test {
namespace {

Withdrawal readerWithdrawal(QChar id, const QString& status) {
    Withdrawal entry;
    entry.txid = QString(64, id);
    entry.to = QStringLiteral("ltc1qdestinationaddress");
    entry.amount = QStringLiteral("150000000");
    entry.time = QDateTime(QDate(2026, 3, 1), QTime(11, 0), Qt::UTC);
    entry.status = status;
    if (status == QStringLiteral("paid")) {
        entry.pays = QStringLiteral("1.4999");
        entry.paymentTxid = QString(64, u'c');
    }
    return entry;
}

DepositEntry readerDeposit(QChar id, const QString& status, qint64 confirmations) {
    DepositEntry entry;
    entry.txid = QString(64, id);
    entry.vout = 1;
    entry.amount = LenientDecimalLtc::readSigned(u"0.5");
    entry.confirmations = confirmations;
    entry.required = 6;
    entry.status = status;
    return entry;
}

class ListsUnderReader : public BridgeViewTest {
  protected:
    // Reads the whole screen as a reader walking it does, before the rows let go meet the event
    // loop and after.
    static void walk(QWidget& screen) {
        EXPECT_GT(readTree(QAccessible::queryAccessibleInterface(&screen)), 1);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_GT(readTree(QAccessible::queryAccessibleInterface(&screen)), 1);
    }
};

// The fault as a reader's user met it: with a paid and a sending withdrawal listed, "Review
// withdrawal" crashed in the accessibility layer.
TEST_F(ListsUnderReader, ReviewWithdrawalAndEveryRebuildOfTheWithdrawals) {
    ScreenReader reader;
    const FundingTransaction funding = fund(Network::kesto, {200'000'000});
    startWithCoins({}, funding.coins);
    WithdrawView& view = show(std::make_unique<WithdrawView>(*model));
    const Withdrawal paid = readerWithdrawal(u'e', QStringLiteral("paid"));
    const Withdrawal sending = readerWithdrawal(u'f', QStringLiteral("sending"));
    ModelAccess(*model).setWithdrawals({sending, paid});
    walk(view);

    typeInto(*view.toField(), payee);
    typeInto(*view.amountField()->field(), QStringLiteral("0.5"));
    ASSERT_TRUE(pressAsReader(*view.reviewButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->review().has_value(); }, test::patienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.sending(); }, test::patienceMs));
    walk(view);

    const struct {
        const char* step;
        std::vector<Withdrawal> listed;
        QString said;
    } steps[] = {
        {"the sending one is pending",
         {readerWithdrawal(u'f', QStringLiteral("pending")), paid},
         QStringLiteral("Waiting for the bridge")},
        {"both paid",
         {readerWithdrawal(u'f', QStringLiteral("paid")), paid},
         QStringLiteral("Paid 1.4999 LTC on Litecoin")},
        {"a new one on top",
         {readerWithdrawal(u'9', QStringLiteral("sending")), paid},
         QStringLiteral("Waiting for a KESTO block")},
        {"none", {}, QStringLiteral("None yet.")},
        {"both again", {sending, paid}, QStringLiteral("Waiting for a KESTO block")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const std::size_t before = view.withdrawalList()->rows().size();
        ModelAccess(*model).setWithdrawals(step.listed);
        EXPECT_EQ(view.withdrawalList()->rows().size(), step.listed.size()) << before;
        walk(view);
        EXPECT_TRUE(readsAloud(view, step.said));
    }
    EXPECT_GT(reader.elementsRead(), 0);
}

TEST_F(ListsUnderReader, EveryRebuildOfTheDeposits) {
    ScreenReader reader;
    startModel();
    MoveInView& view = show(std::make_unique<MoveInView>(*model));
    const struct {
        const char* step;
        std::vector<DepositEntry> listed;
        QString said;
    } steps[] = {
        {"one confirming",
         {readerDeposit(u'a', QStringLiteral("confirming"), 2)},
         QStringLiteral("2 of 6 confirmations")},
        {"a second one",
         {readerDeposit(u'd', QStringLiteral("confirming"), 0),
          readerDeposit(u'a', QStringLiteral("confirming"), 3)},
         QStringLiteral("3 of 6 confirmations")},
        {"the first credited",
         {readerDeposit(u'd', QStringLiteral("confirming"), 1),
          readerDeposit(u'a', QStringLiteral("credited"), 6)},
         QStringLiteral("Credited 0.5 LTC")},
        {"none", {}, QStringLiteral("None yet. They show up here once Litecoin sees them.")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        ModelAccess(*model).setDeposits(step.listed);
        EXPECT_EQ(view.depositList()->rows().size(), step.listed.size());
        walk(view);
        EXPECT_TRUE(readsAloud(view, step.said));
    }
    EXPECT_GT(reader.elementsRead(), 0);
}

}  // namespace
}  // namespace kesto::test
