/*
 * Runs the import against a real bridge and Litecoin node instead of scripted answers. Each test
 * funds the wallet and addresses read from the sweep wallet file, mines, refreshes the model and
 * only then builds the section, so the sheet's scan meets coins that are on the chain. The sheet's
 * result becomes a pending payment in the model's review, and confirming that yields the
 * transaction id.
 */
#include <QProcess>

#include "import_test.h"
#include "support/patience.h"
#include "support/wallet_on_local_bridge.h"

// The import end to end: a Litecoin Core wallet file chosen in the sheet, scanned by the local
// bridge from its regtest node, swept through the review's confirmation and mined into the
// wallet.
namespace kesto::test {
namespace {

// Layers the local bridge over ImportTest, so peek(), openSheet() and the other sheet helpers work
// unchanged on real chain data.
class ImportRoad : public WalletOnLocalBridge<ImportTest> {
  protected:
    // Mines one block on the bridge's Litecoin node whose coinbase pays `script` (hex).
    void mineTo(const QString& script) {
        // The raw() descriptor pays the script as it stands, so no address has to be derived from
        // it.
        QProcess cli;
        cli.start(QStringLiteral("litecoin-cli"),
                  {QStringLiteral("-regtest"),
                   QStringLiteral("-datadir=") +
                       QString::fromStdString(bridge_->printed("litecoin-datadir")),
                   QStringLiteral("-rpcport=") +
                       QString::fromStdString(bridge_->printed("litecoin-rpc-port")),
                   QStringLiteral("generatetodescriptor"), QStringLiteral("1"),
                   QStringLiteral("raw(") + script + u')'});
        // Waits without a time limit; false here means that litecoin-cli did not start, while a
        // command the node refused shows in the exit code.
        ASSERT_TRUE(cli.waitForFinished(-1));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    }
};

TEST_F(ImportRoad, AWalletFileIsChosenScannedReviewedAndSweptIntoTheWallet) {
    AppModel& m = startWallet();
    bridge_->pay("litecoin", text(address), "1");
    // A session of the test's own, apart from the one the sheet opens; TearDown() closes it.
    const WalletDatSession known = peek(sweepWallet);
    ASSERT_GE(known.addresses.size(), 2u);
    bridge_->pay("litecoin", text(known.addresses[0].address), "0.3");
    bridge_->pay("litecoin", text(known.addresses.back().address), "0.2");
    bridge_->mine("", 1);
    refreshNow();
    ASSERT_TRUE(m.ltc()) << text(m.connectionError().value_or(QString()));
    // Built directly, since startSection() would script the bridge's answers.
    section = std::make_unique<ImportWalletDatSection>(m);

    QTest::mouseClick(section->importButton(), Qt::LeftButton);
    ImportWalletDatSheet& sheet = *section->sheet();
    const QFileInfo file(sweepWallet);
    // Queued before the key press, because the chooser's own event loop has to run the answer.
    answerFileDialog(file.absolutePath(), file.fileName());
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_TRUE(inspected(sheet));
    ASSERT_TRUE(sheet.state().busy);
    // The sheet stays busy through both the open and the node's scan, hence the longer limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.state().busy; }, 60'000));
    ASSERT_FALSE(sheet.state().error) << text(*sheet.state().error);
    ASSERT_TRUE(sheet.state().found);
    ASSERT_EQ(sheet.state().found->size(), 2u);
    EXPECT_EQ(textOf(sheet, "headline"), "Found 2 coins, 0.5 LTC");

    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section->importing(); }, test::patienceMs));
    ASSERT_TRUE(m.review());
    const PendingPayment sweep = *m.review();
    // The fee comes out of the swept coins: 0.3 + 0.2 LTC is 50,000,000 litoshis, less the fee.
    EXPECT_EQ(sweep.litoshis.count(), 50'000'000u - sweep.plan.fee);

    const QString txid = confirmReview();
    EXPECT_EQ(txid.size(), 64);
    EXPECT_FALSE(sessionHeld(sweep.sweep->session->id()));

    bridge_->mine("litecoin", 1);
    refreshNow();
    // The wallet's own 1 LTC is untouched by the sweep, so it adds its full 100,000,000 litoshis.
    EXPECT_EQ(m.ltc()->confirmed.count(), 100'000'000u + sweep.litoshis.count());
    bool listed = false;
    for (const HistoryEntry& entry : m.ltc()->history) listed = listed || entry.txid == txid;
    EXPECT_TRUE(listed);
}

// A coin of mining one block deep can't be spent yet: the import leaves it out and says when it
// can be swept, and the node accepts the sweep of the rest.
TEST_F(ImportRoad, ACoinOfMiningNotYetSpendableIsLeftOutAndTheRestSwept) {
    AppModel& m = startWallet();
    bridge_->pay("litecoin", text(address), "1");
    const WalletDatSession known = peek(sweepWallet);
    ASSERT_GE(known.addresses.size(), 2u);
    bridge_->pay("litecoin", text(known.addresses[0].address), "0.3");
    bridge_->mine("", 1);
    // Mined last, so the coinbase sits at the tip. A coinbase needs 100 confirmations and has 1,
    // which leaves the 99 blocks expected below.
    mineTo(known.addresses[1].script);
    refreshNow();
    ASSERT_TRUE(m.ltc()) << text(m.connectionError().value_or(QString()));
    section = std::make_unique<ImportWalletDatSection>(m);

    ImportWalletDatSheet& sheet = openSheet();
    sheet.takeFile(sweepWallet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.state().busy; }, 60'000));
    ASSERT_FALSE(sheet.state().error) << text(*sheet.state().error);
    ASSERT_TRUE(sheet.state().found);
    EXPECT_EQ(textOf(sheet, "headline"), "Found 1 coin, 0.3 LTC");
    ASSERT_EQ(sheet.state().immature.size(), 1u);
    EXPECT_EQ(sheet.state().immature[0].found.address, known.addresses[1]);
    EXPECT_TRUE(
        textOf(sheet, "immature").endsWith(u" LTC from mining can be swept after 99 more blocks."))
        << text(textOf(sheet, "immature"));

    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section->importing(); }, test::patienceMs));
    ASSERT_TRUE(m.review());
    ASSERT_EQ(m.review()->sweep->coins.size(), 1u);
    EXPECT_EQ(confirmReview().size(), 64);
}

}  // namespace
}  // namespace kesto::test
