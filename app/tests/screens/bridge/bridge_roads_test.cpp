/*
 * Each test drives a real screen with key presses and clicks, signs the resulting review through
 * the model, then mines blocks one at a time and reads the list under the form after each refresh.
 * Nothing advances on its own: a mined block reaches the screen only once refreshNow has run. The
 * fixture owns the screen, while the tests keep plain references to it and to its list. Amounts
 * and texts are checked both in the model's review and in the row the user sees.
 */
#include "bridge_view_test.h"
#include "components/tx_link.h"
#include "screens/deposit_list.h"
#include "screens/move_in_view.h"
#include "screens/withdraw_view.h"
#include "screens/withdrawal_list.h"
#include "support/patience.h"
#include "support/wallet_on_local_bridge.h"

// The two screens end to end: a move to KESTO until it is credited and a withdrawal until it is
// paid, against the local bridge and its two regtest nodes. One bridge serves the suite; blocks
// are mined only when a test asks.
namespace kesto::test {
namespace {

class BridgeRoads : public WalletOnLocalBridge<WalletTest> {
  protected:
    void TearDown() override {
        // The screen holds a reference to the model, so it has to be destroyed before the base
        // class tears down.
        shown.reset();
        WalletOnLocalBridge::TearDown();
    }

    // What the review sheet does when the user signs: confirm through the model with the
    // passphrase typed, then dismiss the sheet.
    QString signReview() {
        // The review must still be set while it is confirmed, so it is cleared only afterwards.
        const QString txid = confirmReview();
        model->setReview(std::nullopt);
        return txid;
    }

    // Keys are added to whatever the field already holds, so this suits fields that are still
    // empty.
    static void typeInto(Field& field, const QString& text) {
        QTest::keyClicks(field.lineEdit(), text);
    }

    std::unique_ptr<QWidget> shown;
};

TEST_F(BridgeRoads, LtcMovedInThroughTheScreenIsCredited) {
    AppModel& m = startFunded("2", "");
    auto view = std::make_unique<MoveInView>(m);
    // The reference is taken before the move, which leaves `view` null; `shown` knows the screen
    // only as a QWidget.
    MoveInView& screen = *view;
    shown = std::move(view);
    shown->show();
    ASSERT_FALSE(screen.reviewButton()->isEnabled());
    typeInto(*screen.amountField()->field(), QStringLiteral("0.5"));
    ASSERT_TRUE(screen.reviewButton()->isEnabled());
    QTest::mouseClick(screen.reviewButton(), Qt::LeftButton);
    // The click only starts the work; the review and any failure can be read once moving() is
    // false.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.moving(); }, test::patienceMs));
    ASSERT_FALSE(screen.resultLine()->result())
        << screen.resultLine()->result()->message.toStdString();
    ASSERT_TRUE(m.review());
    EXPECT_EQ(m.review()->kind, PendingPayment::Kind::moveIn);
    // 0.5 LTC at 100,000,000 litoshis each.
    EXPECT_EQ(m.review()->litoshis.count(), 50'000'000u);
    EXPECT_EQ(m.review()->to, m.depositAddress());
    const QString txid = signReview();

    const DepositList& list = *screen.depositList();
    // Rows are read afresh on each call. With any count but one it returns an empty string rather
    // than index a missing row, and the caller's comparison then fails too.
    const auto statusShown = [&] {
        EXPECT_EQ(list.rows().size(), 1u);
        if (list.rows().size() != 1) return QString();
        EXPECT_EQ(list.rows()[0].row->findChild<TxLink*>()->toolTip(), txid);
        EXPECT_EQ(list.rows()[0].amount->text(), QStringLiteral("0.5 LTC"));
        return list.rows()[0].status->text();
    };
    refreshNow();
    ASSERT_EQ(m.deposits().size(), 1u);
    // The count comes from the bridge, so the test holds for whatever depth it asks.
    const qint64 required = m.deposits()[0].required;
    EXPECT_EQ(statusShown(), QStringLiteral("0 of %1 confirmations").arg(required));

    for (qint64 mined = 1; mined <= required; ++mined) {
        bridge_->mine("litecoin", 1);
        refreshNow();
        // With 2 required, the first pass expects "1 of 2 confirmations" and the second leaves the
        // loop at full depth, where the text changes to the one checked below.
        if (mined < required) {
            EXPECT_EQ(statusShown(),
                      QStringLiteral("%1 of %2 confirmations").arg(mined).arg(required));
        }
    }
    EXPECT_EQ(statusShown(), QStringLiteral("Crediting now"));

    bridge_->mine("kesto", 1);
    refreshNow();
    // The credit is 0.0001 LTC less than the 0.5 moved in, while the row's amount stays at what
    // was sent.
    EXPECT_EQ(statusShown(), QStringLiteral("Credited 0.4999 LTC"));
    EXPECT_EQ(list.rows()[0].status->palette().color(QPalette::WindowText),
              Palette::kestoText.on(*list.rows()[0].status));
}

TEST_F(BridgeRoads, AWithdrawalThroughTheScreenIsPaidOnLitecoin) {
    AppModel& m = startFunded("", "2");
    auto view = std::make_unique<WithdrawView>(m);
    WithdrawView& screen = *view;
    shown = std::move(view);
    shown->show();
    const QString destination = WalletCore::keyInfo(WalletCore::newKey());
    typeInto(*screen.toField(), destination);
    typeInto(*screen.amountField()->field(), QStringLiteral("1"));
    QTest::mouseClick(screen.reviewButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.sending(); }, test::patienceMs));
    ASSERT_FALSE(screen.resultLine()->result())
        << screen.resultLine()->result()->message.toStdString();
    ASSERT_TRUE(m.review());
    EXPECT_EQ(m.review()->kind, PendingPayment::Kind::withdraw);
    EXPECT_EQ(m.review()->withdrawalTo, destination);
    EXPECT_EQ(m.review()->litoshis.count(), 100'000'000u);
    const QString txid = signReview();

    const WithdrawalList& list = *screen.withdrawalList();
    // The row is there straight after signing, before any refresh.
    ASSERT_EQ(list.rows().size(), 1u);
    const QString summary =
        QStringLiteral("1 LTC to ") + destination.left(8) + QStringLiteral("\u2026");
    EXPECT_EQ(list.rows()[0].summary->text(), summary);
    EXPECT_EQ(list.rows()[0].transaction->toolTip(), txid);
    EXPECT_EQ(list.rows()[0].status->text(), QStringLiteral("Waiting for a KESTO block"));
    EXPECT_FALSE(list.rows()[0].payout);

    // Until its transaction is in a KESTO block the bridge doesn't know the withdrawal.
    refreshNow();
    // A refresh from a bridge that has no record of the withdrawal must not drop the row.
    ASSERT_EQ(list.rows().size(), 1u);
    EXPECT_EQ(list.rows()[0].status->text(), QStringLiteral("Waiting for a KESTO block"));

    // One KESTO block is enough to reach "paid"; no Litecoin block is mined here.
    bridge_->mine("kesto", 1);
    refreshNow();
    ASSERT_EQ(list.rows().size(), 1u);
    const Withdrawal& paid = m.withdrawals()[0];
    ASSERT_EQ(paid.status.text(), QStringLiteral("paid"));
    // Both values are dereferenced below, so the test stops here if either is absent.
    ASSERT_TRUE(paid.pays && paid.paymentTxid);
    const WithdrawalList::Row& row = list.rows()[0];
    EXPECT_EQ(row.summary->text(), summary);
    EXPECT_EQ(row.status->text(), QStringLiteral("Paid ") + formatDecimalAmount(paid.pays->text()) +
                                      QStringLiteral(" LTC on Litecoin"));
    EXPECT_TRUE(row.arrow);
    ASSERT_TRUE(row.payout);
    EXPECT_EQ(row.payout->toolTip(), *paid.paymentTxid);
    // The amount is empty again after the withdrawal, while the destination stays filled in.
    EXPECT_EQ(screen.amountField()->text(), QString());
    EXPECT_EQ(screen.toField()->text(), destination);
}

}  // namespace
}  // namespace kesto::test
