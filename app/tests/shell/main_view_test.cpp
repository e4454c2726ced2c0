/*
 * Works the window with clicks and typed keys, and the model through ModelAccess, then checks the
 * section, title, screen, banner and Refresh button that result. Apart from the first, the tests
 * start from showMain, which holds a wallet before it opens the window. A screen that was left is
 * not gone at once: tests watch it through a QPointer and call discardLeftViews before they expect
 * it to be destroyed.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "address_book_views/address_book_view.h"
#include "address_book_views/name_field.h"
#include "components/field.h"
#include "shell/paused_banner.h"
#include "shell/section_list.h"
#include "shell_test.h"
#include "support/appearance.h"
#include "support/patience.h"

// The main view as the user meets it: sections, title, banner, Refresh.
namespace kesto::test {
namespace {

using namespace std::chrono_literals;

class Main : public ShellTest {
  protected:
    // The wallet has to be held first: without an address and its key file the window shows
    // onboarding, and there is no main view to return.
    MainView& showMain() {
        holdWallet();
        showWindow();
        EXPECT_TRUE(mainView());
        return *mainView();
    }

    void clickRow(Section section) {
        SectionList* list = mainView()->sectionList();
        const QRect row = list->visualItemRect(list->row(section));
        // Clicks the viewport and not the list, because visualItemRect gives the row in the
        // viewport's coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    }
};

TEST_F(Main, RootViewShowsTheMainViewOnlyWithAnAddressAndItsKeyFile) {
    // No address: onboarding.
    showWindow();
    EXPECT_TRUE(onboarding());
    EXPECT_FALSE(mainView());
    EXPECT_EQ(window->windowTitle(), "KESTO Wallet");

    // An address whose key file is missing: still onboarding.
    ModelAccess(*model).setAddress(ownAddress);
    EXPECT_TRUE(onboarding());
    EXPECT_FALSE(mainView());

    // Both: the main view with Wallet selected.
    window.reset();
    holdWallet();
    showWindow();
    ASSERT_TRUE(mainView());
    EXPECT_FALSE(onboarding());
    EXPECT_EQ(mainView()->section(), Section::wallet);
    EXPECT_EQ(window->windowTitle(), "Wallet");

    // The address goes: onboarding again, and the main view with it.
    const QPointer<MainView> shown = mainView();
    ModelAccess(*model).setAddress(std::nullopt);
    // No events are run after setAddress, so the window must have switched by the time that call
    // returns.
    EXPECT_TRUE(onboarding());
    EXPECT_EQ(window->windowTitle(), "KESTO Wallet");
    discardLeftViews();
    // The QPointer turns null only when the view is destroyed; one merely hidden would fail here.
    EXPECT_FALSE(shown);
}

TEST_F(Main, EachSelectedSectionGetsAFreshScreenAndTitlesTheWindow) {
    MainView& view = showMain();
    for (const Section section : allSections) {
        // Wallet is selected from the start, so a click on its row would bring no new screen to
        // compare.
        if (section == Section::wallet) continue;
        SCOPED_TRACE(rawValue(section).toStdString());
        const QPointer<QWidget> before = view.screen();
        clickRow(section);
        EXPECT_EQ(view.section(), section);
        EXPECT_EQ(window->windowTitle(), title(section));
        // Compared before discardLeftViews, while the old screen can still exist: once `before` is
        // null, every screen would differ from it.
        EXPECT_NE(view.screen(), before);
        discardLeftViews();
        EXPECT_FALSE(before);
        EXPECT_TRUE(view.screen()->isVisible());
    }
    clickRow(Section::addressBook);
    EXPECT_TRUE(qobject_cast<AddressBookView*>(view.screen()));
}

TEST_F(Main, AClearedSelectionShowsWallet) {
    MainView& view = showMain();
    clickRow(Section::receive);
    const QPointer<QWidget> receive = view.screen();
    view.sectionList()->clearSelection();
    // section() is what is selected, which may be nothing; shownSection() falls back to Wallet.
    // Clearing from Receive therefore changes what is shown and brings a new screen, while
    // clearing from Wallet changes nothing shown and keeps the old one.
    EXPECT_FALSE(view.section());
    EXPECT_EQ(view.shownSection(), Section::wallet);
    EXPECT_EQ(window->windowTitle(), "Wallet");
    EXPECT_NE(view.screen(), receive);

    // From Wallet, clearing keeps the Wallet screen as it is.
    clickRow(Section::wallet);
    const QPointer<QWidget> wallet = view.screen();
    view.sectionList()->clearSelection();
    EXPECT_EQ(view.screen(), wallet);
    EXPECT_EQ(window->windowTitle(), "Wallet");
}

TEST_F(Main, WhatWasTypedIsGoneAfterVisitingAnotherSection) {
    MainView& view = showMain();
    clickRow(Section::addressBook);
    auto* book = qobject_cast<AddressBookView*>(view.screen());
    ASSERT_TRUE(book);
    QTest::keyClicks(book->addressField()->lineEdit(), ownAddress);
    clickRow(Section::receive);
    clickRow(Section::addressBook);
    // Fetched again because the first view was left when Receive was chosen, and its pointer may
    // no longer be valid.
    book = qobject_cast<AddressBookView*>(view.screen());
    ASSERT_TRUE(book);
    EXPECT_EQ(book->addressField()->text(), "");
}

TEST_F(Main, AnAddressSavedInTheAddressBookSectionReachesTheModelAndTheFile) {
    MainView& view = showMain();
    clickRow(Section::addressBook);
    auto* book = qobject_cast<AddressBookView*>(view.screen());
    ASSERT_TRUE(book);
    const QString savings = WalletCore::keyInfo(WalletCore::newKey());
    QTest::keyClicks(book->nameField()->field()->lineEdit(), "Savings");
    QTest::keyClicks(book->addressField()->lineEdit(), savings);
    // A click on a disabled button does nothing, so a form that refuses the input is reported here
    // and not as a missing entry below.
    ASSERT_TRUE(book->saveButton()->isEnabled());
    QTest::mouseClick(book->saveButton(), Qt::LeftButton);

    ASSERT_EQ(model->addressBook().entries.size(), 1u);
    EXPECT_EQ(model->addressBook().entries[0].name, "Savings");
    EXPECT_EQ(model->addressBook().entries[0].address, savings);
    // Read back from disk, which shows that the entry was written and not only added to the
    // model's copy.
    const AddressBook inTheFile = AddressBook::load(AddressBook::fileURL());
    ASSERT_EQ(inTheFile.entries.size(), 1u);
    EXPECT_EQ(inTheFile.entries[0].address, savings);
    ASSERT_EQ(book->rows().size(), 1u);
}

// A status with a pause set, the case that shows the banner; a default BridgeStatus has none.
BridgeStatus pausedStatus(const QString& reason) {
    BridgeStatus status;
    status.paused = BridgeStatus::Pause{reason};
    return status;
}

TEST_F(Main, ThePausedBannerFollowsTheBridgeStatusOverEverySection) {
    MainView& view = showMain();
    PausedBanner* banner = view.pausedBanner();
    EXPECT_TRUE(banner->isHidden());

    ModelAccess(*model).setStatus(pausedStatus("Signer maintenance."));
    EXPECT_FALSE(banner->isHidden());
    // The reason brings its own full stop, and the banner puts its next sentence straight after
    // it.
    EXPECT_EQ(banner->text(),
              "The bridge is paused: Signer maintenance. Transfers already sent are processed "
              "when it resumes.");
    clickRow(Section::settings);
    EXPECT_FALSE(banner->isHidden());
    // QRect's bottom() is the last row inside the rectangle. A banner 40 high at the top ends at
    // 39 with the scroll area starting at 40, so touching edges pass and an overlap fails.
    EXPECT_LT(banner->geometry().bottom(), view.scrollArea()->geometry().top());

    ModelAccess(*model).setStatus(BridgeStatus{});
    EXPECT_TRUE(banner->isHidden());
    // Shown again in between, so that the last step has a banner to hide: a status without a pause
    // and no status at all must each hide it.
    ModelAccess(*model).setStatus(pausedStatus("Again."));
    EXPECT_FALSE(banner->isHidden());
    ModelAccess(*model).setStatus(std::nullopt);
    EXPECT_TRUE(banner->isHidden());
}

TEST_F(Main, ThePausedBannerIsReadableInBothAppearances) {
    AppearanceTest appearance;
    MainView& view = showMain();
    ModelAccess(*model).setStatus(pausedStatus("Signer maintenance."));
    for (const Appearance shown : {Appearance::light, Appearance::dark}) {
        useAppearance(shown);
        const QImage picture = grabbed(*view.pausedBanner());
        const QRgb fill = rgbOf(Palette::danger, shown);
        const QRgb text = rgbOf(Palette::textOnFill, shown);
        // QColor's rgb() sets the alpha byte to opaque; the mask drops it, leaving only red, green
        // and blue to compare.
        EXPECT_EQ(view.pausedBanner()->palette().color(QPalette::WindowText).rgb() & RGB_MASK,
                  text);
        // The text and its smoothed edges take some pixels, so more than half is asked for: a
        // picture of 600 by 40 has 24,000 and needs over 12,000 in the fill colour.
        EXPECT_GT(pixelsOf(picture, fill), picture.width() * picture.height() / 2);
        EXPECT_GE(contrastRatio(fill, text), 4.5);
    }
}

TEST_F(Main, RefreshPressedTwiceDuringAPassRunsOneMorePass) {
    ScriptedAnswer slow = ScriptedAnswer::json(200, status);
    // The delay keeps a pass under way long enough for the next clicks to fall within it.
    slow.delay = 300ms;
    bridge.answer("/api/status", slow);
    MainView& view = showMain();
    EXPECT_EQ(view.refreshButton()->text(), "Refresh");
    EXPECT_TRUE(view.refreshButton()->isEnabled());

    QTest::mouseClick(view.refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(model->refreshing());
    QTest::mouseClick(view.refreshButton(), Qt::LeftButton);
    QTest::mouseClick(view.refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(view.refreshButton()->isEnabled());
    // refreshing() must stay true from one pass into the next, or this wait would end after the
    // first with a count of 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->refreshing(); }, test::patienceMs));
    // Three clicks but two requests: the pass under way and one more, which serves both of the
    // clicks made during it.
    EXPECT_EQ(count("/api/status"), 2u);
}

TEST_F(Main, TheScreenIsAtMost720WideInsideMarginsOf28) {
    MainView& view = showMain();
    // Wide enough that the cap sets the screen's width and not the window: 720 and two margins of
    // 28 take 776.
    window->resize(1400, 800);
    QApplication::processEvents();
    const QRect screen = view.screen()->geometry();
    EXPECT_EQ(screen.left(), 28);
    EXPECT_EQ(screen.top(), 28);
    EXPECT_EQ(screen.width(), 720);
}

}  // namespace
}  // namespace kesto::test
