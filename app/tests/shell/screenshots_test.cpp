#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimeZone>

#include "address_book/address_book.h"
#include "shell/section_list.h"
#include "shell_test.h"
#include "support/screenshots.h"

namespace kesto::test {
namespace {

// Pictures with more than a few colours: something was drawn besides the window's ground.
void expectDrawn(const ::Screenshots& shots) {
    for (const QImage* picture : {&shots.light, &shots.dark}) {
        ASSERT_FALSE(picture->isNull());
        QSet<QRgb> colours;
        for (int y = 0; y < picture->height(); y += 3) {
            for (int x = 0; x < picture->width(); x += 3) colours.insert(picture->pixel(x, y));
        }
        EXPECT_GT(colours.size(), 20);
    }
    EXPECT_NE(shots.light, shots.dark);
}

class Screenshots : public ShellTest {};

TEST_F(Screenshots, Onboarding) {
    showWindow();
    window->resize(900, 680);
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
    const QDateTime added = QDateTime::fromSecsSinceEpoch(1'780'000'000, QTimeZone::utc());
    book.add("Savings", ownAddress, Network::litecoin, added, [](const QString&) {});
    book.add("Exchange deposit", WalletCore::keyInfo(WalletCore::newKey()), Network::kesto, added,
             [](const QString&) {});
    book.save(AddressBook::fileURL());
    showWindow();
    BridgeStatus status;
    status.paused = BridgeStatus::Pause{"The signers are being upgraded."};
    model->setStatus(status);
    SectionList* list = mainView()->sectionList();
    list->selectSection(Section::addressBook);
    window->resize(1100, 760);
    expectDrawn(takeScreenshots(*window, "main-view"));

    // The longest screen, as the window lays it out.
    list->selectSection(Section::settings);
    expectDrawn(takeScreenshots(*window, "main-view-settings"));
}

}  // namespace
}  // namespace kesto::test
