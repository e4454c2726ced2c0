/*
 * Brings the window into chosen states and takes a light and a dark picture of each under a fixed
 * name. Wallet, address book and font are prepared before the window is built, then a section is
 * selected and pending events are processed so that the layout has settled. `expectDrawn` checks
 * only that both pictures hold something and differ from each other; it compares them with no
 * reference, so a shifted layout passes.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimeZone>

#include "address_book/address_book.h"
#include "address_book_views/address_book_view.h"
#include "address_book_views/name_field.h"
#include "components/field.h"
#include "shell/section_list.h"
#include "shell/settings_view.h"
#include "shell_test.h"
#include "support/desktop_font.h"
#include "support/patience.h"
#include "support/screenshots.h"

namespace kesto::test {
namespace {

// Pictures with more than a few colours: something was drawn besides the window's ground.
void expectDrawn(const ::Screenshots& shots) {
    // Every third pixel of every third row is read, about one in nine, which is plenty to count
    // colours. Smoothed text alone brings many shades, while a bare background stays at or below
    // 20.
    for (const QImage* picture : {&shots.light, &shots.dark}) {
        ASSERT_FALSE(picture->isNull());
        QSet<QRgb> colours;
        for (int y = 0; y < picture->height(); y += 3) {
            for (int x = 0; x < picture->width(); x += 3) colours.insert(picture->pixel(x, y));
        }
        EXPECT_GT(colours.size(), 20);
    }
    // Equal pictures would mean that the change between light and dark had no effect.
    EXPECT_NE(shots.light, shots.dark);
}

class Screenshots : public ShellTest {
  protected:
    // The main view in the smallest window there is, at `section`.
    void showNarrowest(Section section) {
        // Needs a wallet to be held already, since it uses the main view at once.
        showWindow();
        window->resize(window->minimumSizeHint());
        mainView()->sectionList()->selectSection(section);
        QCoreApplication::processEvents();
    }
};

TEST_F(Screenshots, Onboarding) {
    showWindow();
    window->resize(900, 680);
    // A refused text, so that the picture includes the result line.
    QTest::keyClicks(onboarding()->keyField(), "not a key");
    QTest::mouseClick(onboarding()->importButton(), Qt::LeftButton);
    expectDrawn(takeScreenshots(*window, "onboarding"));
}

TEST_F(Screenshots, OnboardingWithAKeyFileButNoAddress) {
    holdKeyOnly(WalletCore::newKey());
    showWindow();
    window->resize(900, 680);
    expectDrawn(takeScreenshots(*window, "onboarding-held-wallet"));
}

TEST_F(Screenshots, MainView) {
    holdWallet();
    AddressBook book;
    // A fixed time keeps the date shown the same from run to run. The new keys' addresses still
    // change, so two runs don't give identical pictures.
    const QDateTime added = QDateTime::fromSecsSinceEpoch(1'780'000'000, QTimeZone::utc());
    book.add("Savings", ownAddress, Network::litecoin, added, [](const QString&) {});
    book.add("Exchange deposit", WalletCore::keyInfo(WalletCore::newKey()), Network::kesto, added,
             [](const QString&) {});
    // Saved before the window is shown, so that the entries are there when the address book is
    // opened.
    book.save(AddressBook::fileURL());
    showWindow();
    // The pause is put straight into the model, so the picture doesn't depend on a server's
    // answer.
    BridgeStatus status;
    status.paused = BridgeStatus::Pause{"The signers are being upgraded."};
    ModelAccess(*model).setStatus(status);
    SectionList* list = mainView()->sectionList();
    list->selectSection(Section::addressBook);
    window->resize(1100, 760);
    expectDrawn(takeScreenshots(*window, "main-view"));

    // The longest screen, as the window lays it out.
    list->selectSection(Section::settings);
    expectDrawn(takeScreenshots(*window, "main-view-settings"));
}

TEST_F(Screenshots, AddressBookWithTheLongestNamesInTheNarrowestWindow) {
    holdWallet();
    AddressBook book;
    const QDateTime added = QDateTime::fromSecsSinceEpoch(1'780'000'000, QTimeZone::utc());
    book.add(wordyName, ownAddress, Network::litecoin, added, [](const QString&) {});
    book.add(unbrokenName, WalletCore::keyInfo(WalletCore::newKey()), Network::kesto, added,
             [](const QString&) {});
    book.add("Shop", WalletCore::keyInfo(WalletCore::newKey()), Network::litecoin, added,
             [](const QString&) {});
    book.save(AddressBook::fileURL());
    showNarrowest(Section::addressBook);
    auto* view = qobject_cast<AddressBookView*>(mainView()->screen());
    // The cast gives null if another section's screen is showing, and the test stops here instead
    // of using it.
    ASSERT_TRUE(view);
    // The first 59 characters and an X: at most 60, with no shorter name to ease the layout.
    QTest::keyClicks(view->nameField()->field()->lineEdit(), unbrokenName.left(59) + "X");
    QTest::keyClicks(view->addressField()->lineEdit(), WalletCore::keyInfo(WalletCore::newKey()));
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    expectDrawn(takeScreenshots(*window, "address-book-long-names-narrowest"));
}

TEST_F(Screenshots, ReceiveInTheNarrowestWindow) {
    holdWallet();
    showNarrowest(Section::receive);
    expectDrawn(takeScreenshots(*window, "receive-view-narrowest"));
}

TEST_F(Screenshots, SettingsWithTheKeyShownInTheNarrowestWindow) {
    // The key file and the stored address are made from one key, so the key shown in the picture
    // belongs to the wallet shown with it.
    const SecretBytes key = WalletCore::newKey();
    holdKeyOnly(key);
    store(QStringLiteral("address"), WalletCore::keyInfo(key));
    showNarrowest(Section::settings);
    auto* view = qobject_cast<SettingsView*>(mainView()->screen());
    ASSERT_TRUE(view);
    prompt.passphrases.push_back(passphrase);
    QTest::mouseClick(view->showKeyButton(), Qt::LeftButton);
    // The key is unlocked after the click has returned; a picture taken earlier could miss it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->keyLabel()->isVisible(); }, test::patienceMs));
    view->serverField()->setText("https://bridge.example.org:8443/kesto");
    view->applyServer();
    expectDrawn(takeScreenshots(*window, "settings-view-key-shown-narrowest"));
}

// A desktop font of 20 points in the smallest window: each section as it reflows.
TEST_F(Screenshots, EverySectionAtALargeFontInTheNarrowestWindow) {
    // Set before the window is built and kept until the test ends, so that every picture is laid
    // out with the large font.
    const DesktopFont large(20);
    holdWallet();
    showNarrowest(Section::wallet);
    // As tall as the screen, so that more of each section shows.
    window->resize(window->width(), window->screen()->availableGeometry().height());
    for (const Section section : allSections) {
        mainView()->sectionList()->selectSection(section);
        QCoreApplication::processEvents();
        expectDrawn(takeScreenshots(*window, "large-font-" + rawValue(section)));
    }
}

TEST_F(Screenshots, OnboardingAtALargeFontInTheNarrowestWindow) {
    const DesktopFont large(20);
    showWindow();
    // The hint is read with the large font in force. `showNarrowest` is no help here, because
    // without a wallet there is no main view to select a section in.
    window->resize(window->minimumSizeHint());
    QCoreApplication::processEvents();
    expectDrawn(takeScreenshots(*window, "large-font-onboarding"));
}

}  // namespace
}  // namespace kesto::test
