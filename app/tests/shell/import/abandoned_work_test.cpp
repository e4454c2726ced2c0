#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "import_test.h"
#include "support/patience.h"

// Work the user gave up, by Cancel or by quitting: the wallet core is told to stop it, and its
// thread, one of the import's own, comes back. A crafted wallet makes the open slow: its master
// key asks for tens of millions of derivation rounds.
namespace kesto::test {
namespace {

// The encrypted regtest wallet with its master key's round count raised to `rounds`, in
// `folder`. Its passphrase still derives, only for far longer, and then unlocks nothing.
QString slowWallet(const QTemporaryDir& folder, quint32 rounds) {
    QFile original(encryptedRegtestWallet);
    if (!original.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = original.readAll();
    // The master-key record ends in its derivation method (0, SHA-512) and its round count.
    const auto le32 = [](quint32 value) {
        QByteArray field(4, '\0');
        qToLittleEndian(value, field.data());
        return field;
    };
    const QByteArray counted = le32(0) + le32(339'445);
    const qsizetype at = bytes.indexOf(counted);
    if (at < 0 || bytes.indexOf(counted, at + 1) >= 0) return {};
    bytes.replace(at + 4, 4, le32(rounds));
    const QString path = folder.filePath(QStringLiteral("slow-wallet.dat"));
    QFile crafted(path);
    if (!crafted.open(QIODevice::WriteOnly) || crafted.write(bytes) != bytes.size()) return {};
    return path;
}

// Below the most the core accepts for one try, and far more than a second of hashing.
constexpr quint32 slowRounds = 40'000'000;

class AbandonedWork : public ImportTest {
  protected:
    // A sheet whose open of the slow wallet has begun.
    ImportWalletDatSheet& slowOpen() {
        startSection();
        EXPECT_TRUE(folder.isValid());
        const QString path = slowWallet(folder, slowRounds);
        EXPECT_FALSE(path.isEmpty());
        ImportWalletDatSheet& sheet = openSheet();
        sheet.takeFile(path);
        EXPECT_TRUE(inspected(sheet));
        EXPECT_TRUE(sheet.state().needsPassphrase());
        auto* field = part<QLineEdit>(sheet, "passphrase");
        QTest::keyClicks(field, QStringLiteral("dwc-fixture-pass"));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(sheet.state().busy, "Reading the wallet and deriving its addresses…");
        return sheet;
    }

    static bool poolIdle() {
        return QTest::qWaitFor([] { return WalletFileImport::pool().activeThreadCount() == 0; },
                               test::patienceMs);
    }

    QTemporaryDir folder;
};

TEST_F(AbandonedWork, ACancelledOpenStopsInTheCoreAndItsThreadComesBack) {
    ImportWalletDatSheet& sheet = slowOpen();
    // On the import's own threads: Qt's global pool, where the key for signing is read, is free.
    EXPECT_EQ(WalletFileImport::pool().activeThreadCount(), 1);
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);

    QTest::mouseClick(button(sheet, "leading"), Qt::LeftButton);
    EXPECT_FALSE(section->importing());
    // Not called off, the derivation would hold the thread for many seconds more.
    EXPECT_TRUE(poolIdle());

    // The next import starts at once, and reads its file.
    scanFinds(json::array());
    ImportWalletDatSheet& next = openSheet();
    next.takeFile(sweepWallet);
    ASSERT_TRUE(settled(next));
    EXPECT_FALSE(next.state().error);
    EXPECT_TRUE(next.state().found);
}

TEST_F(AbandonedWork, AQuitEndsEveryImportAndTheirTriesInTheCore) {
    slowOpen();
    ASSERT_EQ(WalletFileImport::pool().activeThreadCount(), 1);

    // As File → Quit does. The quit waits for the import's threads only a moment, and once
    // the event loop has ended they have come back.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QApplication::exec();
    EXPECT_EQ(WalletFileImport::pool().activeThreadCount(), 0);
}

}  // namespace
}  // namespace kesto::test
