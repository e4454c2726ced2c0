#include <gtest/gtest.h>

#include <QDir>
#include <QLoggingCategory>

#include "support/qt_message_watch.h"
#include "vault_fixture.h"

namespace kesto {
namespace {

class VaultLog : public VaultTest {
  protected:
    void TearDown() override {
        VaultTest::TearDown();
        QLoggingCategory::setFilterRules(QString());
    }
};

// A wrapped key that can't be read reaches the user as no key at all; the vault's category says
// why when asked, and nothing by default.
TEST_F(VaultLog, SaysWhyTheWrappedKeyCouldNotBeReadOnlyWhenAsked) {
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked for" : "by default");
        QLoggingCategory::setFilterRules(asked ? QStringLiteral("kesto.vault.debug=true")
                                               : QString());
        storeNew();
        ASSERT_TRUE(QFile::remove(walletKeyURL()));
        ASSERT_TRUE(QDir().mkdir(walletKeyURL()));
        const test::QtMessageWatch watch({QStringLiteral("wrapped key")});
        EXPECT_EQ(unwrapErrorOf(prompt), "No wallet key on this computer.");
        const std::vector<QString> expected =
            asked ? std::vector<QString>{QStringLiteral(
                        "Reading the wrapped key failed: Couldn't read the wallet key: "
                        "Is a directory.")}
                  : std::vector<QString>{};
        EXPECT_EQ(watch.seen(), expected);
        emptyVaultFolder();
    }
}

}  // namespace
}  // namespace kesto
