/*
 * Fills the model with a believable wallet, or with the longest values it can show, and takes a
 * picture of the wallet view in the light and the dark appearance. Each test sets the model up
 * first, then builds its own view, which ends with the test body and so before the model. The size
 * is worked out after the margins are set, since the height depends on the width left for the
 * content. The pictures are checked just loosely, by a color being present or by the two
 * appearances differing.
 */
#include <QScrollArea>

#include "support/amount_texts.h"
#include "support/appearance.h"
#include "support/patience.h"
#include "support/screenshots.h"
#include "wallet_test.h"

// The wallet view as a user with some history sees it, in both appearances.

namespace kesto::test {
namespace {

// Shares its name with the global type that holds a pair of pictures, which is why the tests below
// write that one with a leading "::".
class Screenshots : public WalletScreenTest {};

// Ids that look unlike one another in a picture.
QString scatteredTxid(int number) {
    // Multiplying spreads neighboring numbers over several hex digits: 1 ends in 1eef and 2 in
    // 3dde, each padded with zeros to the 64 digits of a transaction id.
    return QStringLiteral("%1").arg(number * 7919, 64, 16, QLatin1Char('0'));
}

TEST_F(Screenshots, WalletView) {
    AppModel& m = startWallet();
    // The figures agree with one another: 0.5 - 0.25 + 1.59 gives the balance of 1.84, and the
    // pending 0.5 is the one entry without confirmations. KESTO's below do too, with 3.5 - 0.1 =
    // 3.4 and -0.1 pending.
    ModelAccess(m).setLtc(AddressView{address,
                                      ltc(u"1.84"),
                                      QStringLiteral("0.5"),
                                      {},
                                      {{scatteredTxid(1), ltcChange(u"0.5"), 0, {}},
                                       {scatteredTxid(2), ltcChange(u"-0.25"), 14, {}},
                                       {scatteredTxid(3), ltcChange(u"1.59"), 220, {}}}});
    ModelAccess(m).setVm(AddressView{address,
                                     ltc(u"3.4"),
                                     QStringLiteral("-0.1"),
                                     {},
                                     {{scatteredTxid(4), ltcChange(u"-0.1"), 0, {}},
                                      {scatteredTxid(5), ltcChange(u"3.5"), 40, {}}}});
    ModelAccess(m).setDeposits({{scatteredTxid(6),
                                 0,
                                 ltcChange(u"0.75"),
                                 2,
                                 6,
                                 QStringLiteral("confirming"),
                                 {},
                                 {},
                                 {}}});
    ModelAccess(m).setWithdrawals(
        {{scatteredTxid(7), payee, QStringLiteral("25000000"), QDateTime::currentDateTimeUtc(),
          QStringLiteral("paid"), QStringLiteral("0.2499"), QString(scatteredTxid(8)), 0}});
    // The first payment has the id of KESTO's unconfirmed -0.1 entry and the same amount,
    // 10,000,000 litoshis. The second, of 0.3 LTC on Litecoin, has an id that is in neither
    // history.
    ModelAccess(m).setOutgoing({{scatteredTxid(4),
                                 Network::kesto,
                                 PaymentKind::send,
                                 payee,
                                 Litoshis(10'000'000),
                                 Litoshis(5'000'000),
                                 {},
                                 {}},
                                {scatteredTxid(9),
                                 Network::litecoin,
                                 PaymentKind::send,
                                 payee,
                                 Litoshis(30'000'000),
                                 Litoshis(12'000'000),
                                 {},
                                 {}}});
    BridgeStatus status;
    // Block times are in seconds, so 21 minutes are 1,260 of them, the same span the clock is
    // moved by below.
    status.litecoinBlockTime = QDateTime::currentSecsSinceEpoch() - 21 * 60;
    ModelAccess(m).setStatus(status);
    // Seen by the program standing still as long, so that the cards show the stall note.
    clock.advance(21min);

    WalletView view(m);
    // The margins of 28 on both sides are the 56 added to the content's width of 720.
    view.setContentsMargins(28, 28, 28, 28);
    const int width = 720 + 56;
    view.resize(width,
                view.hasHeightForWidth() ? view.heightForWidth(width) : view.sizeHint().height());
    const ::Screenshots shots = takeScreenshots(view, QStringLiteral("wallet-view"));
    EXPECT_GT(pixelsOf(shots.light, rgbOf(Palette::kestoAccent, Appearance::light)), 0);
    EXPECT_GT(pixelsOf(shots.dark, rgbOf(Palette::kestoAccent, Appearance::dark)), 0);
    EXPECT_GT(pixelsOf(shots.light, rgbOf(Palette::litecoinAccent, Appearance::light)), 0);
    EXPECT_GT(pixelsOf(shots.dark, rgbOf(Palette::litecoinAccent, Appearance::dark)), 0);
}

// At the width the smallest window gives a screen, with the longest amounts there can be and a
// result line of a long refusal.
TEST_F(Screenshots, WalletViewAtItsNarrowest) {
    AppModel& m = startWallet();
    // As litoshis the supply is 8,400,000,000,000,000, the number typed below as the amount. The
    // negative entries are one litoshi short of it, which keeps all sixteen digits at 9 or 8 and
    // adds a sign.
    const Litoshis most = Litoshis::supply();
    ModelAccess(m).setLtc(
        AddressView{address,
                    most,
                    QStringLiteral("-83999999.99999999"),
                    {},
                    {{scatteredTxid(1), ltcChange(u"-83999999.99999999"), 0, {}}}});
    ModelAccess(m).setVm(AddressView{
        address, most, QStringLiteral("0"), {}, {{scatteredTxid(2), SignedAmount{most}, 3, {}}}});
    m.setUnit(AmountUnit::litoshis);
    // Not the fixture's view, so its helpers for typing and pressing "Review", which go through
    // that one, can't be used here.
    WalletView view(m);
    view.toField()->setText(QStringLiteral("ltc1q").repeated(13));
    view.amountField()->setText(QStringLiteral("8400000000000000"));
    QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.sending(); }, test::patienceMs));
    // Without a result the picture would lack the line it is meant to show, so the test stops
    // here.
    ASSERT_TRUE(view.result());
    view.setContentsMargins(28, 28, 28, 28);
    const int width = 566 + 56;
    view.resize(width, view.heightForWidth(width));
    // A larger minimum would mean that some text or control can't shrink to 622 pixels and would
    // be cut off or push the window wider.
    EXPECT_LE(view.minimumSizeHint().width(), width);
    const ::Screenshots shots = takeScreenshots(view, QStringLiteral("wallet-view-narrowest"));
    EXPECT_NE(shots.light, shots.dark);
}

}  // namespace
}  // namespace kesto::test
