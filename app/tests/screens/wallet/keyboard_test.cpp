#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QLabel>

#include "components/balance_tile.h"
#include "components/copy_button.h"
#include "components/result_line.h"
#include "components/unit_picker.h"
#include "components/unit_segment.h"
#include "screens/review_presenter.h"
#include "support/accessible_texts.h"
#include "support/patience.h"
#include "wallet_test.h"

// The send form from the keyboard and through a screen reader: where the focus is after each
// step, what Return does, what is said, and the coins a payment that may not have gone out
// still holds.

namespace kesto::test {
namespace {

class WalletKeys : public WalletScreenTest {
  protected:
    WalletView& showActive() {
        WalletView& view = showView();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        return view;
    }

    QWidget* focused() const { return wallet->window()->focusWidget(); }

    void waitForPreparation() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !wallet->sending(); }, test::patienceMs));
    }

    // A kept payment of the wallet's on KESTO that spends `coin`, which the bridge lists in
    // nothing of the wallet's history.
    Outgoing heldBy(const Utxo& coin) const {
        return Outgoing{QString(64, u'e'),
                        Network::kesto,
                        PaymentKind::send,
                        payee,
                        coin.value.reading().value(),
                        Litoshis(),
                        {coin.txid + u':' + QString::number(coin.vout)},
                        QDateTime::currentDateTimeUtc()};
    }
};

TEST_F(WalletKeys, AFailedReviewGivesTheKeyboardBackAndSaysWhy) {
    const FundingTransaction kesto = fund(Network::kesto, {10'000'000});
    startWallet({}, kesto.coins);
    WalletView& view = showActive();
    type(view.toField(), payee);
    QLineEdit* amount = view.amountField()->field()->lineEdit();
    amount->setFocus();
    QTest::keyClicks(amount, QStringLiteral("0.5"));

    // Return in the amount, the form's last field, is "Review".
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_TRUE(view.sending());
    waitForPreparation();
    ASSERT_TRUE(view.result());
    const QString refusal = view.result()->message;
    EXPECT_TRUE(refusal.contains(QStringLiteral("not enough"))) << refusal.toStdString();
    EXPECT_EQ(focused(), amount);
    // The line is an alert, which a screen reader says as it appears.
    EXPECT_TRUE(showsAlert(view, refusal));

    // Pressed, the button is disabled while the model prepares and hands the focus on; the
    // failure gives it back to the button.
    QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
    EXPECT_NE(focused(), view.reviewButton());
    EXPECT_FALSE(showsAlert(view, refusal));
    waitForPreparation();
    EXPECT_EQ(focused(), view.reviewButton());
    EXPECT_TRUE(showsAlert(view, refusal));

    // Moved on by the user meanwhile, the focus stays where they put it.
    QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
    view.toField()->lineEdit()->setFocus();
    waitForPreparation();
    EXPECT_EQ(focused(), view.toField()->lineEdit());

    // An empty form gives Return nothing to do.
    view.amountField()->setText(QString());
    QTest::keyClick(amount, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(view.sending());
}

TEST_F(WalletKeys, OnceTheSheetOfTheReviewedPaymentClosesTheKeyboardStartsTheNextPayment) {
    const FundingTransaction kesto = fund(Network::kesto, {100'000'000});
    AppModel& m = startWallet({}, kesto.coins);
    WalletView& view = showActive();
    ReviewPresenter presenter(m, &view);
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        type(view.toField(), payee);
        typeAmount(QStringLiteral("0.5"));
        QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
        waitForPreparation();
        ReviewSheet* sheet = presenter.sheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        if (escape) {
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else {
            sheet->reject();
        }
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return presenter.sheet() == nullptr; }, test::patienceMs));
        // The window's own focus, which it takes up again as it becomes active.
        EXPECT_EQ(focused(), view.toField()->lineEdit());
    }
}

TEST_F(WalletKeys, TabMeetsTheUnitPickerBeforeTheTiles) {
    startWallet();
    WalletView& view = showActive();
    view.copyButton()->setFocus();
    auto* picker = view.findChild<UnitPicker*>();
    ASSERT_NE(picker, nullptr);
    for (UnitSegment* segment : picker->segments()) {
        if (!segment->isEnabled()) continue;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), segment) << segment->text().toStdString();
    }
    // Nothing of the form comes before the picker.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(view.toField()->isAncestorOf(next));
    EXPECT_NE(next, view.amountField()->field()->lineEdit());
}

// A screen reader meets the segments as radio buttons, one of them checked; whichever action
// it offers chooses that unit as a click does, and the amounts follow.
TEST_F(WalletKeys, EveryActionOnAUnitSegmentChoosesItsUnit) {
    AppModel& m = startWallet();
    usePrice(8000);
    WalletView& view = showActive();
    auto* picker = view.findChild<UnitPicker*>();
    ASSERT_NE(picker, nullptr);
    UnitSegment* litoshis = picker->segments()[1];
    UnitSegment* ltc = picker->segments()[0];
    for (const QString& action :
         {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        SCOPED_TRACE(action.toStdString());
        m.setUnit(AmountUnit::ltc);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(litoshis);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), QAccessible::RadioButton);
        EXPECT_EQ(element->text(QAccessible::Name), litoshis->text());
        EXPECT_FALSE(element->state().checked);
        ASSERT_NE(element->actionInterface(), nullptr);
        ASSERT_TRUE(element->actionInterface()->actionNames().contains(action));
        element->actionInterface()->doAction(action);
        QCoreApplication::processEvents();

        EXPECT_EQ(m.amountDisplay().unit, AmountUnit::litoshis);
        EXPECT_TRUE(element->state().checked);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(ltc)->state().checked);
        EXPECT_TRUE(litoshis->isChecked());
        EXPECT_FALSE(ltc->isChecked());
    }
}

TEST_F(WalletKeys, CoinsHeldByAPaymentTheBridgeDoesNotShowAreSaidByTheBalanceAndTheRefusal) {
    const FundingTransaction kesto = fund(Network::kesto, {90'000'000, 30'000'000});
    AppModel& m = startWallet({}, kesto.coins);
    ModelAccess(m).setOutgoing({heldBy(kesto.coins[0])});
    WalletView& view = showActive();
    const QString held = m.amountDisplay().format(90'000'000);
    const QString note =
        held + QStringLiteral(
                   " held by a payment the bridge doesn't show yet; released when it "
                   "does or after an hour");
    EXPECT_EQ(view.kestoTile()->caption()->text(), note);
    EXPECT_TRUE(readsAloud(view, note));

    type(view.toField(), payee);
    typeAmount(QStringLiteral("0.5"));
    pressReview();
    ASSERT_TRUE(view.result());
    EXPECT_FALSE(view.result()->ok);
    const QString refusal = view.result()->message;
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("not enough confirmed LTC: have 0.3")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("; ") + held +
                                 QStringLiteral(" more is held by a payment the bridge doesn't "
                                                "show yet, released when it does or after an "
                                                "hour")))
        << refusal.toStdString();

    // Once the bridge lists the payment, its coins are on their way out, not held.
    AddressView shown = *m.vm();
    shown.history.push_back(
        HistoryEntry{QString(64, u'e'), SignedAmount{Litoshis(90'000'000), true}, 0, {}});
    shown.pending = QStringLiteral("-0.9");
    ModelAccess(m).setVm(shown);
    EXPECT_FALSE(view.kestoTile()->caption()->text().contains(QStringLiteral("held")))
        << view.kestoTile()->caption()->text().toStdString();

    // A payment of another network holds nothing here.
    Outgoing elsewhere = heldBy(kesto.coins[1]);
    elsewhere.network = Network::litecoin;
    ModelAccess(m).setOutgoing({elsewhere});
    EXPECT_FALSE(view.kestoTile()->caption()->text().contains(QStringLiteral("held")));
}

// A clock a day ahead when the payment was recorded kept its coins held, and the note saying
// "after an hour", for a day.
TEST_F(WalletKeys, CoinsHeldByAPaymentDatedADayAheadAreReleasedAfterAnHour) {
    const FundingTransaction kesto = fund(Network::kesto, {90'000'000});
    AppModel& m = startWallet({}, kesto.coins, clock.function());
    Outgoing payment = heldBy(kesto.coins[0]);
    payment.time = clock.now().addDays(1);
    ModelAccess(m).setOutgoing({payment});
    WalletView& view = showActive();
    const QString note = m.amountDisplay().format(90'000'000) +
                         QStringLiteral(
                             " held by a payment the bridge doesn't show yet; released "
                             "when it does or after an hour");
    const auto pass = [&] {
        ModelAccess(m).loops().reconcileOutgoing(Network::kesto, m.vm()->history);
    };

    pass();
    clock.advance(1h);
    pass();
    EXPECT_EQ(view.kestoTile()->caption()->text(), note);

    clock.advance(1s);
    pass();
    EXPECT_FALSE(view.kestoTile()->caption()->text().contains(QStringLiteral("held")))
        << view.kestoTile()->caption()->text().toStdString();
    EXPECT_EQ(storedList(settingsTable.outgoing.prefix), json::array());
}

}  // namespace
}  // namespace kesto::test
