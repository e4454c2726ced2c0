#include <QLoggingCategory>

#include "core_client_test.h"
#include "services/core_client/wallet_core.h"
#include "support/qt_message_watch.h"

// What the wallet-core client writes to its debug category about the core's refusals.

namespace kesto::test {
namespace {

class CoreLog : public CoreClientTest {
  protected:
    void TearDown() override {
        CoreClientTest::TearDown();
        QLoggingCategory::setFilterRules(QString());
    }
};

// A refusal is logged with the core's sentence when asked, and nothing by default. A wallet
// file's refusal may quote the file's path, so only its code is logged; an address the
// request carried never shows.
TEST_F(CoreLog, SaysWhatTheCoreRefusedOnlyWhenAskedWithoutPathOrAddress) {
    const QString bitcoinAddress = QStringLiteral("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kdf3exm");
    const QString missingFile = QStringLiteral("/nonexistent/kesto-log-folder/wallet.dat");
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked for" : "by default");
        QLoggingCategory::setFilterRules(asked ? QStringLiteral("kesto.core.debug=true")
                                               : QString());
        const QtMessageWatch watch({QStringLiteral("wallet core")});
        EXPECT_TRUE(coreErrorOf([&] { WalletCore::decodeAddress(bitcoinAddress); }));
        const auto fileError = coreErrorOf([&] { WalletCore::inspectWalletDat(missingFile); });
        ASSERT_TRUE(fileError);
        ASSERT_TRUE(fileError->code());
        const std::vector<QString> expected =
            asked ? std::vector<QString>{QStringLiteral(
                                             "The wallet core refused a request: address is for "
                                             "a different network"),
                                         QStringLiteral(
                                             "The wallet core refused a wallet file's request: ") +
                                             *fileError->code()}
                  : std::vector<QString>{};
        EXPECT_EQ(watch.seen(), expected);
        for (const QString& line : watch.seen()) {
            EXPECT_FALSE(line.contains(u"kesto-log-folder")) << line.toStdString();
            EXPECT_FALSE(line.contains(bitcoinAddress)) << line.toStdString();
        }
    }
}

}  // namespace
}  // namespace kesto::test
