#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <map>
#include <memory>

#include "address_book/address_book.h"
#include "model/stored_settings.h"
#include "services/vault/key_vault.h"
#include "shell/single_instance.h"
#include "support/patience.h"
#include "support/private_home.h"

// One program per settings folder: a second start brings the first one's window forward and
// touches nothing, and a lock that a killed program left doesn't stop the next start.

namespace kesto {
namespace {

// Every file under the XDG folders of this test program (which the program started from it
// shares): its contents, mode and date.
struct FileState {
    QByteArray contents;
    QFile::Permissions permissions;
    QDateTime modified;
    bool operator==(const FileState&) const = default;
};

std::map<QString, FileState> filesUnder(const QStringList& folders) {
    std::map<QString, FileState> files;
    for (const QString& folder : folders) {
        QDirIterator entries(folder,
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            const QFileInfo info(path);
            QFile file(path);
            files[path] = {
                info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(),
                info.permissions(), info.lastModified()};
        }
    }
    return files;
}

void plant(const QString& path, const QByteArray& contents = "partial") {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(contents), contents.size());
}

// The program, started as the desktop starts it, on this test program's folders.
class WalletProgram {
  public:
    WalletProgram() {
        process_.setProgram(QStringLiteral(KESTO_WALLET_PROGRAM));
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start();
    }
    ~WalletProgram() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(test::patienceMs);
        }
    }

    bool ended() {
        return QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; },
                               test::patienceMs);
    }
    QProcess& process() { return process_; }

  private:
    QProcess process_;
};

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const QString& folder : folders()) QDir(folder).removeRecursively();
    }
    void TearDown() override {
        for (const QString& folder : folders()) QDir(folder).removeRecursively();
    }

    static QStringList folders() {
        return {settingsFolder(), QFileInfo(AddressBook::fileURL()).path(), vaultFolder()};
    }
};

TEST_F(SingleInstanceTest, TheFolderIsHeldUntilItsHolderGoes) {
    std::unique_ptr<SingleInstance> first = SingleInstance::claim();
    ASSERT_TRUE(first);
    int asked = 0;
    first->onAskedToComeForward([&] { ++asked; });
    EXPECT_FALSE(SingleInstance::claim());

    EXPECT_TRUE(askToComeForward());
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, test::patienceMs));

    first.reset();
    EXPECT_FALSE(askToComeForward());
    EXPECT_TRUE(SingleInstance::claim());
}

// The second program leaves every file as it was, the first one's temporary file too: it
// may be a write under way.
TEST_F(SingleInstanceTest, ASecondStartBringsTheFirstForwardAndTouchesNothing) {
    ASSERT_TRUE(test::holdWallet(QStringLiteral("ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck")));
    plant(AddressBook::fileURL(), R"({"entries": []})");
    plant(openSettings()->fileName() + QStringLiteral(".Ab12Cd"));
    const std::unique_ptr<SingleInstance> first = SingleInstance::claim();
    ASSERT_TRUE(first);
    int asked = 0;
    first->onAskedToComeForward([&] { ++asked; });
    const std::map<QString, FileState> before = filesUnder(folders());

    WalletProgram second;
    ASSERT_TRUE(second.ended());
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, test::patienceMs));
    EXPECT_EQ(filesUnder(folders()), before);
}

// A program killed while it held the folder stops nobody: the next one starts, clears what
// interrupted writes left, and is the one a later start brings forward.
TEST_F(SingleInstanceTest, AKilledHolderDoesNotBlockTheNextStart) {
    WalletProgram killed;
    ASSERT_TRUE(QTest::qWaitFor([] { return askToComeForward(); }, test::patienceMs));
    EXPECT_FALSE(SingleInstance::claim());
    killed.process().kill();
    ASSERT_TRUE(killed.ended());
    EXPECT_EQ(killed.process().exitStatus(), QProcess::CrashExit);

    const QString settings = openSettings()->fileName();
    const QStringList leftovers{
        settings + QStringLiteral(".Ab12Cd"),
        QFileInfo(settings).path() + QStringLiteral("/.kesto-wallet.ini.x9Y8z7"),
        AddressBook::fileURL() + QStringLiteral(".Q1w2E3"),
        QFileInfo(AddressBook::fileURL()).path() + QStringLiteral("/.address-book.json.Q1w2E3"),
        vaultFolder() + QStringLiteral("/.wallet-key.bin.AbCdEf"),
        vaultFolder() + QStringLiteral("/.enclave-wrap.bin.AbCdEf"),
    };
    const QStringList kept{
        AddressBook::fileURL() + QStringLiteral(".unreadable"),
        vaultFolder() + QStringLiteral("/wallet-key.bin"),
    };
    for (const QString& path : leftovers + kept) plant(path);

    WalletProgram next;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::none_of(leftovers.begin(), leftovers.end(),
                                [](const QString& path) { return QFile::exists(path); });
        },
        test::patienceMs));
    for (const QString& path : kept) EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_FALSE(SingleInstance::claim());
    EXPECT_TRUE(askToComeForward());
    EXPECT_EQ(next.process().state(), QProcess::Running);
}

}  // namespace
}  // namespace kesto
