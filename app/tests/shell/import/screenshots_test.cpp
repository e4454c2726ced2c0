/*
 * Puts the wallet.dat import section, its file dialog and its sheet into one state after another
 * and takes a light and a dark picture of each. A test fails when a picture is null or all one
 * colour. The sheet's stages run as one sequence of four blocks that share the section and the
 * scripted bridge. Each block scripts its answers before the step that asks for them, then waits
 * or shoots at once, and sends Escape to its sheet before the next one opens.
 */
#include <QImage>

#include "import_test.h"
#include "support/appearance.h"
#include "support/patience.h"
#include "support/screenshots.h"

namespace kesto::test {
namespace {

// Whether every pixel of `image` is one colour.
bool blank(const QImage& image) {
    // A null image has no first pixel to compare with, and counts as blank so that a failed grab
    // fails the test.
    if (image.isNull()) return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) return false;
        }
    }
    return true;
}

// Inside this class the plain name Screenshots means the fixture, so the struct of pictures needs
// its leading `::`.
class Screenshots : public ImportTest, public AppearanceTest {
  protected:
    void shoot(QWidget& widget, const char* name) {
        const ::Screenshots shots = takeScreenshots(widget, QString::fromLatin1(name));
        // EXPECT and not ASSERT: a blank light picture still leaves the dark one checked and the
        // later stages shot.
        EXPECT_FALSE(blank(shots.light)) << name;
        EXPECT_FALSE(blank(shots.dark)) << name;
    }
};

TEST_F(Screenshots, ImportWalletDatSection) {
    startSection();
    section->resize(620, section->sizeHint().height());
    shoot(*section, "import-wallet-dat-section");
}

TEST_F(Screenshots, WalletFileDialog) {
    WalletFileDialog dialog;
    dialog.setDirectory(QFileInfo(sweepWallet).absolutePath());
    dialog.resize(720, 440);
    // qWait runs the event loop, which the listing needs to be delivered; a plain sleep would hold
    // it up.
    QTest::qWait(200);  // the folder's listing arrives from a thread of its own
    shoot(dialog, "wallet-file-dialog");
}

TEST_F(Screenshots, ImportWalletDatSheetStages) {
    startSection();
    {
        ImportWalletDatSheet& sheet = openSheet();
        shoot(sheet, "import-wallet-dat-sheet-start");
        sheet.takeFile(QStringLiteral(KESTO_APP_TEST_DATA_DIR "/SOURCES.md"));
        ASSERT_TRUE(inspected(sheet));
        shoot(sheet, "import-wallet-dat-sheet-not-a-wallet");
        sheet.takeFile(encryptedRegtestWallet);
        ASSERT_TRUE(inspected(sheet));
        shoot(sheet, "import-wallet-dat-sheet-passphrase");
        QTest::keyClicks(part<QLineEdit>(sheet, "passphrase"), QStringLiteral("wrong"));
        QTest::keyClick(part<QLineEdit>(sheet, "passphrase"), Qt::Key_Return);
        // Shot with no wait after Return, since this stage lasts only until the attempt with the
        // wrong passphrase ends.
        shoot(sheet, "import-wallet-dat-sheet-opening");
        ASSERT_TRUE(settled(sheet));
        shoot(sheet, "import-wallet-dat-sheet-wrong-passphrase");
        QTest::keyClick(&sheet, Qt::Key_Escape);
    }
    {
        bridge.answer("/api/ltc/scan", ok({{"id", "job"}}));
        bridge.answer("/api/ltc/scan/job", ok({{"status", "running"}, {"progress", 40}}));
        ImportWalletDatSheet& sheet = openSheet();
        sheet.takeFile(sweepWallet);
        // The job is answered as running, so the wait is for the exact text that a progress of 40
        // gives and not for an end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.state().busy == "Looking for coins, 40%…"; },
                                    test::patienceMs));
        shoot(sheet, "import-wallet-dat-sheet-scanning");
        QTest::keyClick(&sheet, Qt::Key_Escape);
    }
    {
        const WalletDatSession known = peek(sweepWallet);
        json coins = fundedCoins(known.addresses[0], {40'000'000, 2'000'000});
        // Added one by one, as pushing the whole array would nest it inside `coins`. The scan then
        // finds 40'000'000 and 2'000'000 on the first address and 30'000'000 on the last,
        // 72'000'000 in all.
        for (const json& other : fundedCoins(known.addresses.back(), {30'000'000})) {
            coins.push_back(other);
        }
        scanFinds(coins);
        ImportWalletDatSheet& sheet = openSheet();
        sheet.takeFile(sweepWallet);
        ASSERT_TRUE(settled(sheet));
        shoot(sheet, "import-wallet-dat-sheet-found");
        // Changes the fee rate in a copy, leaving `info` as it was for others, and only once the
        // found stage has been shot.
        bridge.answer("/api/info", ok([&] {
                          json terms = info;
                          terms["ltcFeeRate"] = 400'000;
                          return terms;
                      }()));
        QTest::mouseClick(button(sheet, "reviewSweep"), Qt::LeftButton);
        shoot(sheet, "import-wallet-dat-sheet-preparing");
        ASSERT_TRUE(settled(sheet));
        shoot(sheet, "import-wallet-dat-sheet-preparation-failed");
        QTest::keyClick(&sheet, Qt::Key_Escape);
    }
    {
        scanFinds(json::array());
        WalletDatSession session;
        session.id = QStringLiteral("made-up");
        session.format = QStringLiteral("descriptor");
        session.encrypted = true;
        session.network = QStringLiteral("mainnet");
        session.addresses.push_back({address, script, QStringLiteral("p2wpkh"), 0});
        // Seven entries, to fill the list. The third has an empty descriptor and a reason of its
        // own; the others end in #1, #2 and #4 to #7, so their long texts differ.
        for (int n = 1; n <= 7; ++n) {
            session.skipped.push_back(
                {n == 3
                     ? QString()
                     : QStringLiteral("wsh(multi(2,xpub661MyMwAqRbcFtXgS5sYJABqqG9YLmC4Q1Rdap9gSE8N"
                                      "qtwybGhePY2gZ29ESFjqJoCu1Rupje8YtGqsefD265TMg7usUDFdp6W1EG"
                                      "Mcet8/0/*,xpub69H7F5d8KSRgmmdJg2KhpAK8SR3DjMwAdkxj3ZuxV27"
                                      "CprR9LgpeyGmXUbC6wb7ERfvrnKZjXoUmmDznezpbZb7ap6r1D3tgFxHm"
                                      "wMkQTPH/0/*))#%1")
                           .arg(n),
                 n == 3 ? QStringLiteral("a key without its private part")
                        : QStringLiteral("multisig descriptors can't be swept")});
        }
        // As the core would open an encrypted descriptor wallet with descriptors it can't use.
        ImportWalletDatSheet& sheet = openSheet();
        sheet.takeFile(descriptorWallet);
        ASSERT_TRUE(inspected(sheet));
        // Hands the made-up session straight to the import, in place of typing a passphrase. The
        // file must have been inspected first, and both arguments carry the same id.
        sheet.import().checkOpened(std::make_shared<WalletFileSession>(session.id), session);
        ASSERT_TRUE(settled(sheet));
        shoot(sheet, "import-wallet-dat-sheet-nothing-found");
        QTest::keyClick(&sheet, Qt::Key_Escape);
    }
}

}  // namespace
}  // namespace kesto::test
