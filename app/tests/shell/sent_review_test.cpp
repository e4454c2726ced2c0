#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "components/amount_field.h"
#include "components/field.h"
#include "components/result_line.h"
#include "components/tinted_button.h"
#include "screens/review_sheet.h"
#include "screens/withdraw_view.h"
#include "shell/main_view.h"
#include "shell/main_window.h"
#include "shell/root_view.h"
#include "shell/section_list.h"
#include "support/desktop_font.h"
#include "support/patience.h"
#include "support/payment_test.h"
#include "support/wallet_on_local_bridge.h"

// A withdrawal signed in the window's review sheet at a 20-point desktop font, against the
// local bridge: the sheet shows "Sent." and stays, over the same main view on the same section,
// through the refresh after the broadcast and the next block, until the user presses Done.
namespace kesto::test {
namespace {

class SentReview : public WalletOnLocalBridge<WalletTest> {
  protected:
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WalletOnLocalBridge::TearDown();
    }

    DesktopFont large{20};
    std::unique_ptr<MainWindow> window;
};

// The fault as a user met it, once in nine runs: about two seconds after "Sent." the window
// showed Wallet, the sheet had gone and the keyboard was on Refresh.
TEST_F(SentReview, TheSheetStaysUntilDoneThroughTheRefreshesAfterTheBroadcast) {
    AppModel& m = startFunded("", "2");
    window = std::make_unique<MainWindow>(m);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QPointer<MainView> view = window->rootView()->mainView();
    ASSERT_TRUE(view);
    view->sectionList()->selectSection(Section::withdraw);
    auto* screen = qobject_cast<WithdrawView*>(view->screen());
    ASSERT_NE(screen, nullptr);
    QTest::keyClicks(screen->toField()->lineEdit(), WalletCore::keyInfo(WalletCore::newKey()));
    QTest::keyClicks(screen->amountField()->field()->lineEdit(), QStringLiteral("1"));
    QTest::mouseClick(screen->reviewButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->sending(); }, test::patienceMs));
    ASSERT_FALSE(screen->resultLine()->result())
        << screen->resultLine()->result()->message.toStdString();
    QPointer<ReviewSheet> sheet;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sheet = view->findChild<ReviewSheet*>();
            return sheet && sheet->isVisible();
        },
        test::patienceMs));
    prompt.passphrases.push_back(passphrase);
    QTest::mouseClick(sheet->signButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet && !sheet->signing(); }, test::patienceMs));
    ASSERT_TRUE(sheet->sentTxid()) << sheet->error().value_or(QString()).toStdString();
    const QString title = window->windowTitle();
    EXPECT_EQ(title, QStringLiteral("Withdraw to Litecoin"));

    const auto expectStill = [&](const char* after) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->doneButton()->isVisible());
        EXPECT_EQ(window->rootView()->mainView(), view.data());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->shownSection(), Section::withdraw);
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_TRUE(m.review());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; },
                                    test::patienceMs));
        EXPECT_EQ(QApplication::focusWidget(), sheet->doneButton());
    };
    // The refresh the broadcast asked for, and whole passes after it.
    refreshNow();
    expectStill("the refresh after the broadcast");
    bridge_->mine("kesto", 1);
    refreshNow();
    expectStill("the next block");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, test::patienceMs));
    EXPECT_FALSE(m.review());
    EXPECT_EQ(window->rootView()->mainView(), view.data());
    EXPECT_EQ(window->windowTitle(), title);
}

}  // namespace
}  // namespace kesto::test
