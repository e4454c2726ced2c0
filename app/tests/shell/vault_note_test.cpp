#include <QLabel>

#include <sys/stat.h>

#include <cerrno>

#include "shell_test.h"
#include "support/file_modes.h"

// The vault's folder and files as a copy or a restore may leave them: readable by every user.
// Start-up narrows them, and the window says so when it can't.
namespace kesto::test {
namespace {

class VaultNote : public ShellTest {
  protected:
    void TearDown() override {
        ShellTest::TearDown();
        ::chmod(QFile::encodeName(vaultFolder()).constData(), 0700);
    }

    // A wallet whose folder is 0755 and whose two files are 0644.
    void holdLooseWallet() {
        const SecretBytes key = WalletCore::newKey();
        holdKeyOnly(key);
        store(QStringLiteral("address"), WalletCore::keyInfo(key));
        loosen();
    }

    static void loosen() {
        ASSERT_EQ(::chmod(QFile::encodeName(vaultFolder()).constData(), 0755), 0);
        for (const QString& path : {walletKeyURL(), enclaveKeyURL()}) {
            if (QFile::exists(path)) {
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
            }
        }
    }

    MainWindow& showWindow(AppModel::Options options) {
        AppModel& m = startModel(std::move(options));
        m.setVault(prompt, cheapVault());
        window = std::make_unique<MainWindow>(m);
        window->resize(1000, 700);
        window->show();
        return *window;
    }

    static AppModel::Options refusingChmod(AppModel::Options options) {
        options.vaultModeChange = [](const char*, mode_t) {
            errno = EPERM;
            return -1;
        };
        return options;
    }

    const QString note =
        QStringLiteral(
            "Other users of this computer may be able to read the wallet's key files: "
            "their permissions in ") +
        vaultFolder() + QStringLiteral(" couldn't be narrowed to yours alone.");
};

TEST_F(VaultNote, LooseModesAreNarrowedAtStartWithNothingToSay) {
    holdLooseWallet();
    showWindow(quiet());
    EXPECT_EQ(modeOf(vaultFolder()), S_IFDIR | 0700);
    EXPECT_EQ(modeOf(walletKeyURL()), S_IFREG | 0600);
    EXPECT_EQ(modeOf(enclaveKeyURL()), S_IFREG | 0600);
    ASSERT_TRUE(mainView());
    EXPECT_EQ(root().vaultNoteLine(), nullptr);
}

// Above the main view with a wallet, above onboarding without one: the line is the window's.
TEST_F(VaultNote, ModesThatCannotBeNarrowedAreSaidAboveEitherView) {
    holdLooseWallet();
    showWindow(refusingChmod(quiet()));
    EXPECT_EQ(modeOf(vaultFolder()), S_IFDIR | 0755);
    EXPECT_EQ(modeOf(walletKeyURL()), S_IFREG | 0644);
    ASSERT_TRUE(mainView());
    ASSERT_NE(root().vaultNoteLine(), nullptr);
    EXPECT_TRUE(root().vaultNoteLine()->isVisible());
    EXPECT_EQ(root().vaultNoteLine()->text(), note);
    EXPECT_EQ(model->vaultNote(), note);

    window.reset();
    QFile::remove(walletKeyURL());
    showWindow(refusingChmod(quiet()));
    ASSERT_TRUE(onboarding());
    ASSERT_NE(root().vaultNoteLine(), nullptr);
    EXPECT_TRUE(root().vaultNoteLine()->isVisible());
    EXPECT_EQ(root().vaultNoteLine()->text(), note);
}

}  // namespace
}  // namespace kesto::test
