/*
 * Fills a model with made-up bridge data, puts a bridge screen on it and has it pictured in the
 * light and the dark appearance. SetUp() gives the model the bridge's terms and both balances;
 * each test then adds its own list, types into the fields and hands the finished view to
 * expectPictures(). That helper lays the view out as the main window would, takes the two pictures
 * and checks that neither is blank and that they differ. What the pictures should look like in
 * detail is not checked here.
 */
#include <QScrollArea>

#include "bridge_view_test.h"
#include "screens/move_in_view.h"
#include "screens/withdraw_view.h"
#include "support/amount_texts.h"
#include "support/screenshots.h"

// Both screens with their lists filled, as a wallet that has used the bridge sees them.
namespace kesto::test {

namespace {

class Screenshots : public BridgeViewTest {
  protected:
    void SetUp() override {
        BridgeViewTest::SetUp();
        // The deposits in MoveInView keep to these tiers: 0.0005 and 0.05 ask for 3 confirmations,
        // 0.25 and 0.5 for 6, and 2 and 7.5, above the last tier, for the 12 set below.
        info["confirmationTiers"] = json::array(
            {{{"upTo", "0.1"}, {"confirmations", 3}}, {{"upTo", "1"}, {"confirmations", 6}}});
        info["depositConfirmations"] = 12;
        // The paid withdrawal in WithdrawView agrees with this fee: 1 LTC less 0.0000282 is
        // 0.9999718.
        info["payoutFee"] = "0.0000282";
        holdKey();
        AppModel& m = start();
        // The JSON is read once, here, so a change to `info` after this line wouldn't reach the
        // screens.
        ModelAccess(m).setInfo(BridgeInfo::fromJson(toQt(info)));
        ModelAccess(m).setLtc(AddressView{address, ltc(u"3.21"), QStringLiteral("0"), {}, {}});
        ModelAccess(m).setVm(AddressView{address, ltc(u"1.4999"), QStringLiteral("0"), {}, {}});
    }

    // `view` in a scrolling column, as the main window shows a section.
    void expectPictures(std::unique_ptr<QWidget> view, const QString& name) {
        QScrollArea column;
        column.setWidgetResizable(true);
        column.setFrameShape(QFrame::NoFrame);
        // With the window's margin around it, as the main window shows a screen.
        view->setContentsMargins(28, 28, 28, 28);
        // The scroll area takes ownership of the view and deletes it with itself at the end of
        // this function, so the caller can't use the view afterwards.
        column.setWidget(view.release());
        // The 56 is the margin of 28 on both sides, which leaves the content 720 wide.
        const int width = 720 + 56;
        // The column is made as tall as the view needs at this width, and a little more, so that
        // the whole screen is in the picture without scrolling. The margins must be set before
        // this, because they count in the height.
        column.resize(width, column.widget()->heightForWidth(width) + 48);
        const auto shots = takeScreenshots(column, name);
        for (const QImage* picture : {&shots.light, &shots.dark}) {
            ASSERT_FALSE(picture->isNull());
            // A picture counts as blank when every sampled pixel equals the one in the corner. One
            // pixel in sixteen is sampled, and the search stops at the first that differs.
            const QRgb first = picture->pixel(0, 0);
            bool varied = false;
            for (int y = 0; y < picture->height() && !varied; y += 4) {
                for (int x = 0; x < picture->width() && !varied; x += 4) {
                    varied = picture->pixel(x, y) != first;
                }
            }
            EXPECT_TRUE(varied) << "a blank picture";
        }
        // The corner lies in the margin, so it shows the background alone. Equal corners would
        // mean that the appearance didn't change between the two pictures.
        EXPECT_NE(shots.light.pixel(0, 0), shots.dark.pixel(0, 0));
    }
};

// An id of the right length, 64 hex digits, that is easy to tell from the others because it
// repeats one digit.
QString txid(char digit) {
    return QString(64, QLatin1Char(digit));
}

DepositEntry deposit(const QString& id, const QString& amount, qint64 confirmations,
                     qint64 required, const QString& status) {
    DepositEntry entry;
    entry.txid = id;
    entry.amount = LenientDecimalLtc::readSigned(amount);
    entry.confirmations = confirmations;
    entry.required = required;
    entry.status = status;
    return entry;
}

TEST_F(Screenshots, MoveInView) {
    BridgeStatus status;
    status.litecoinSync = BridgeStatus::Sync{2'712'000, 0.873, true};
    ModelAccess(*model).setStatus(status);
    // 0.4999 of the 0.5 is credited, so the row has two different amounts to show, and its 7
    // confirmations are more than the 6 required.
    DepositEntry credited =
        deposit(txid('1'), QStringLiteral("0.5"), 7, 6, QStringLiteral("credited"));
    credited.credited = LenientDecimalLtc::readSigned(u"0.4999");
    DepositEntry held = deposit(txid('4'), QStringLiteral("7.5"), 1, 12, QStringLiteral("held"));
    held.reason = QStringLiteral(
        "During the beta the bridge credits deposits of at most 5 LTC; this one is held for a "
        "refund.");
    // One deposit for each of six statuses, so that one picture shows every kind of row used here.
    ModelAccess(*model).setDeposits(
        {deposit(txid('a'), QStringLiteral("0.25"), 2, 6, QStringLiteral("confirming")),
         deposit(txid('b'), QStringLiteral("0.05"), 3, 3, QStringLiteral("crediting")), credited,
         held,
         deposit(txid('c'), QStringLiteral("2"), 12, 12, QStringLiteral("waiting_for_capacity")),
         deposit(txid('d'), QStringLiteral("0.0005"), 1, 3, QStringLiteral("refunded"))});
    auto view = std::make_unique<MoveInView>(*model);
    typeInto(*view->amountField()->field(), QStringLiteral("0.75"));
    // The refusal is put in by hand; no deposit is prepared, and the typed 0.75 isn't what it is
    // about.
    view->resultLine()->setResult(ActionResult{
        false,
        QStringLiteral("During the beta a deposit can be at most 5 LTC; a larger one is held "
                       "for a refund.")});
    expectPictures(std::move(view), QStringLiteral("move-in-view"));
}

TEST_F(Screenshots, WithdrawView) {
    Withdrawal paid;
    paid.txid = txid('e');
    paid.to = payee;
    // A withdrawal's amount is text in litoshis, here 1 LTC, while `pays` below is in LTC.
    paid.amount = QStringLiteral("100000000");
    paid.status = QStringLiteral("paid");
    paid.pays = QStringLiteral("0.9999718");
    paid.paymentTxid = txid('f');
    Withdrawal pending = paid;
    pending.txid = txid('7');
    pending.amount = QStringLiteral("25000000");
    pending.status = QStringLiteral("pending");
    // Copied from the paid one, so what only a paid withdrawal has must be taken out again. The
    // sending one is copied after this and lacks both as well.
    pending.pays.reset();
    pending.paymentTxid.reset();
    Withdrawal sending = pending;
    sending.txid = txid('8');
    sending.status = QStringLiteral("sending");
    ModelAccess(*model).setWithdrawals({sending, pending, paid});
    auto view = std::make_unique<WithdrawView>(*model);
    typeInto(*view->toField(), payee);
    typeInto(*view->amountField()->field(), QStringLiteral("0.5"));
    expectPictures(std::move(view), QStringLiteral("withdraw-view"));
}

}  // namespace
}  // namespace kesto::test
