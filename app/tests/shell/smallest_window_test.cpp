#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>

#include <algorithm>
#include <vector>

#include "shell/section_list.h"
#include "shell_test.h"
#include "support/screenshots.h"

// The wallet's own screens in the smallest window, with the longest amounts and texts they can
// be given: nothing is cut, and nothing scrolls sideways.
namespace kesto::test {
namespace {

class SmallestWindow : public ShellTest {
  protected:
    void showSmallest() {
        holdWallet();
        showWindow();
        window->resize(window->minimumSize());
        // The most LTC there can be, in the widest unit.
        const Litoshis most = Litoshis::supply();
        ModelAccess(*model).setLtc(AddressView{ownAddress, most, QStringLiteral("0.5"), {}, {}});
        ModelAccess(*model).setVm(AddressView{ownAddress, most, QStringLiteral("-0.25"), {}, {}});
        model->setUnit(AmountUnit::litoshis);
        DepositEntry held;
        held.txid = QString(64, u'd');
        held.amount = SignedAmount{most};
        held.status = QStringLiteral("held");
        held.reason = QStringLiteral("way past the beta limit ").repeated(12).trimmed();
        ModelAccess(*model).setDeposits({held});
        Withdrawal paid;
        paid.txid = QString(64, u'e');
        paid.to = QStringLiteral("ltc1q").repeated(12);
        paid.amount = QStringLiteral("8400000000000000");
        paid.time = QDateTime::fromSecsSinceEpoch(1'780'000'000, QTimeZone::utc());
        paid.status = QStringLiteral("paid");
        paid.pays = QStringLiteral("83999999.99999999");
        paid.paymentTxid = QString(64, u'f');
        ModelAccess(*model).setWithdrawals({paid});
    }

    // The screen of `section` fits the width the window gives it.
    void expectFits(Section section) {
        mainView()->sectionList()->selectSection(section);
        QCoreApplication::processEvents();
        const QScrollArea& scroll = *mainView()->scrollArea();
        EXPECT_EQ(scroll.horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(scroll.widget()->width(), scroll.viewport()->width());
        QWidget* screen = mainView()->screen();
        EXPECT_LE(screen->minimumSizeHint().width(), screen->width());
        EXPECT_LE(screen->mapTo(scroll.viewport(), QPoint(screen->width(), 0)).x(),
                  scroll.viewport()->width());
    }
};

TEST_F(SmallestWindow, ScreenshotsOfTheWalletMoveAndWithdrawScreens) {
    showSmallest();
    const struct {
        Section section;
        const char* name;
    } screens[] = {{Section::wallet, "smallest-window-wallet"},
                   {Section::moveIn, "smallest-window-move-in"},
                   {Section::withdraw, "smallest-window-withdraw"}};
    for (const auto& shown : screens) {
        SCOPED_TRACE(shown.name);
        expectFits(shown.section);
        const ::Screenshots shots = takeScreenshots(*window, shown.name);
        EXPECT_NE(shots.light, shots.dark);
    }
}

// The fault mended: Move to KESTO and Withdraw had a margin of their own, 9 points further in
// than the other screens.
TEST_F(SmallestWindow, EveryScreenStartsAtTheSameMargin) {
    showSmallest();
    std::vector<int> lefts;
    for (const Section section :
         {Section::wallet, Section::moveIn, Section::withdraw, Section::receive}) {
        mainView()->sectionList()->selectSection(section);
        QCoreApplication::processEvents();
        QWidget* screen = mainView()->screen();
        int left = screen->width();
        for (const QWidget* part : screen->findChildren<QWidget*>()) {
            if (part->isVisible() && !part->isWindow()) {
                left = std::min(left, part->mapTo(screen, QPoint(0, 0)).x());
            }
        }
        lefts.push_back(screen->mapTo(mainView(), QPoint(left, 0)).x());
    }
    EXPECT_EQ(lefts, std::vector<int>(lefts.size(), lefts.front()));
}

}  // namespace
}  // namespace kesto::test
