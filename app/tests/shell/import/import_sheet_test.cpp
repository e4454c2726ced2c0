/*
 * Drives a wallet-file import from the section's button through its sheet to the review of a
 * sweep, with wallet files read by the core and a bridge whose answers are scripted. A file is
 * inspected, opened (with its passphrase if it is encrypted), checked for its network and number
 * of addresses, and then scanned. The core works off the main thread, so the tests wait between
 * steps with inspected(), settled() or openEnded(). The core's small store of sessions is shared
 * state: some tests fill it with their own sessions and tell from which one was pushed out whether
 * the sheet left one open. The FoundSweep tests start where a scan has found coins, and cover the
 * hand-over to the review.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

#include "import_test.h"
#include "model/stored_settings.h"
#include "shell/found_coins_summary.h"
#include "shell/wallet_file_dialog.h"
#include "support/accessible_events.h"
#include "support/accessible_texts.h"
#include "support/appearance.h"
#include "support/file_modes.h"
#include "support/patience.h"
#include "support/screenshots.h"

namespace kesto::test {
namespace {

class ImportSheet : public ImportTest {};

TEST_F(ImportSheet, TheSectionsButtonWaitsForTheWalletsOwnAddress) {
    // No address has been set yet, so the section is built in the state in which it can't import.
    AppModel& m = startModel(options());
    ImportWalletDatSection shown(m);
    QPushButton* button = shown.importButton();
    EXPECT_EQ(button->text(), "Import a Litecoin Core wallet (wallet.dat)…");
    EXPECT_FALSE(button->isEnabled());
    // The address comes after the section was built, and the button has to follow the change by
    // itself. It is where the swept coins go.
    ModelAccess(m).setAddress(address);
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(shown.importing());
    ASSERT_TRUE(shown.sheet());
    QTest::keyClick(shown.sheet(), Qt::Key_Escape);
    EXPECT_FALSE(shown.importing());
}

TEST_F(ImportSheet, AFileThatIsNotAWalletShowsTheCoresSentence) {
    startSection();
    ImportWalletDatSheet& sheet = openSheet();
    const QString notAWallet = QStringLiteral(KESTO_APP_TEST_DATA_DIR "/SOURCES.md");
    // The expected sentence comes from the core, by making the same call directly. The test then
    // holds whatever the wording is, and checks that the sheet passes it on unaltered.
    std::optional<QString> sentence;
    try {
        WalletCore::inspectWalletDat(notAWallet);
    } catch (const CoreError& error) {
        sentence = error.message();
    }
    // Without this check, a core that accepted the file would leave the sentence empty, and an
    // empty sentence would equal a sheet without an error.
    ASSERT_TRUE(sentence);

    sheet.takeFile(notAWallet);
    ASSERT_TRUE(inspected(sheet));
    // A refused file is let go: the hint comes back in place of the path, and the choose button is
    // the default again, so that Return picks another file.
    EXPECT_FALSE(sheet.state().file);
    EXPECT_EQ(sheet.state().error, sentence);
    EXPECT_TRUE(shown(part(sheet, "hint")));
    EXPECT_FALSE(shown(part(sheet, "path")));
    EXPECT_EQ(button(sheet, "leading")->text(), "Close");
    EXPECT_TRUE(shown(button(sheet, "choose")));
    EXPECT_TRUE(button(sheet, "choose")->isDefault());
}

TEST_F(ImportSheet, TheActionsWaitForTheInspectionWhichClosingTheSheetDrops) {
    startSection();
    {
        // Until the core answers, the sheet shows the file and that it is being read, without
        // its action.
        ImportWalletDatSheet& sheet = openSheet();
        sheet.takeFile(encryptedRegtestWallet);
        // takeFile() only starts the inspection. The state checked from here on lasts until
        // inspected() waits for the core's answer.
        EXPECT_TRUE(sheet.state().inspecting);
        EXPECT_EQ(sheet.state().file, encryptedRegtestWallet);
        EXPECT_FALSE(shown(part(sheet, "hint")));
        EXPECT_TRUE(shown(part(sheet, "path")));
        EXPECT_TRUE(shown(part(sheet, "busy")));
        EXPECT_EQ(textOf(sheet, "busy"), "Reading ltc-regtest-encrypted-wallet.dat…");
        EXPECT_TRUE(readsAloud(sheet, "Reading ltc-regtest-encrypted-wallet.dat…"));
        EXPECT_FALSE(shown(part(sheet, "passphrase")));
        EXPECT_FALSE(shown(button(sheet, "choose")));
        EXPECT_EQ(button(sheet, "leading")->text(), "Cancel");
        EXPECT_TRUE(button(sheet, "leading")->isEnabled());
        ASSERT_TRUE(inspected(sheet));
        EXPECT_EQ(sheet.state().file, encryptedRegtestWallet);
        EXPECT_TRUE(sheet.state().needsPassphrase());
        EXPECT_TRUE(shown(part(sheet, "passphrase")));
        // A wallet that waits for its passphrase doesn't offer the choice of another file; the
        // sheet has to be closed first.
        EXPECT_FALSE(shown(button(sheet, "choose")));
        QTest::keyClick(&sheet, Qt::Key_Escape);
    }
    // Closed while the core inspects: its answer is dropped and nothing is opened, so the
    // test's four sessions fill the store as they did.
    std::vector<WalletDatSession> mine;
    // The number matters: the store holds four sessions, so one more would push out the oldest,
    // mine[0].
    for (int n = 0; n < 4; ++n) mine.push_back(peek(sweepWallet));
    ImportWalletDatSheet& sheet = openSheet();
    // Becomes null when the sheet is destroyed, so its end can be checked without touching it. The
    // plain reference must not be used after openEnded().
    const QPointer<ImportWalletDatSheet> watched(&sheet);
    sheet.takeFile(sweepWallet);
    ASSERT_TRUE(sheet.state().inspecting);
    QTest::mouseClick(button(sheet, "leading"), Qt::LeftButton);
    EXPECT_FALSE(section->importing());
    openEnded();
    EXPECT_FALSE(watched);
    // Still held, so no fifth session was opened after the sheet had closed.
    EXPECT_TRUE(sessionHeld(mine[0].id));
    EXPECT_TRUE(requestsTo("/api/ltc/scan").empty());
}

TEST_F(ImportSheet, CancellingTheOpenDialogChangesNothing) {
    startSection();
    ImportWalletDatSheet& sheet = openSheet();
    // The answer is prepared before the click that brings up the dialog. An empty name stands for
    // cancelling it.
    answerFileDialog(QDir::tempPath(), QString());
    QTest::mouseClick(button(sheet, "choose"), Qt::LeftButton);
    EXPECT_FALSE(sheet.state().file);
    EXPECT_FALSE(sheet.state().error);
    EXPECT_EQ(button(sheet, "leading")->text(), "Cancel");
    EXPECT_TRUE(shown(button(sheet, "choose")));
}

// Qt's dialog writes its history and last folder as it goes: into the wallet's own settings
// folder, 0600, never at the top of the config folder where other programs' settings are.
TEST_F(ImportSheet, TheChoosersHistoryStaysInTheWalletsFolder) {
    startSection();
    const QString configRoot =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // A file left by an earlier run would fail the check at the end, so it goes before the dialog
    // opens.
    QFile::remove(configRoot + QStringLiteral("/QtProject.conf"));
    ImportWalletDatSheet& sheet = openSheet();
    answerFileDialog(QDir::tempPath(), QString());
    QTest::mouseClick(button(sheet, "choose"), Qt::LeftButton);
    const QString kept = settingsFolder() + QStringLiteral("/QtProject.conf");
    // Written as the dialog goes, once the event loop has deleted it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QSettings(kept, QSettings::IniFormat).contains("FileDialog/lastVisited"); },
        test::patienceMs));
    EXPECT_FALSE(QFile::exists(configRoot + QStringLiteral("/QtProject.conf")));
    // The expected mode includes the file type: a regular file that its owner alone can read and
    // write.
    EXPECT_EQ(modeOf(kept), S_IFREG | 0600);
}

TEST_F(ImportSheet, AWalletFolderIsChosenOpenedAndScanned) {
    startSection();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sweep")));
    ASSERT_TRUE(QFile::copy(sweepWallet, folder.filePath(QStringLiteral("sweep/wallet.dat"))));
    // The test opens the same wallet itself, to know which addresses the sheet should find and ask
    // the bridge about.
    const WalletDatSession known = peek(sweepWallet);
    scanFinds(json::array());

    ImportWalletDatSheet& sheet = openSheet();
    answerFileDialog(folder.path(), QStringLiteral("sweep"));
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_TRUE(inspected(sheet));
    // The folder that was picked is kept as the file, not the wallet.dat inside it.
    EXPECT_EQ(sheet.state().file, folder.filePath(QStringLiteral("sweep")));
    // Unencrypted: it opens at once, without a prompt.
    EXPECT_FALSE(shown(part(sheet, "passphrase")));
    // The inspection has ended but the open it led to has not, so this step can still be seen
    // before settled().
    EXPECT_EQ(sheet.state().busy, "Reading the wallet and deriving its addresses…");
    EXPECT_EQ(button(sheet, "leading")->text(), "Cancel");
    EXPECT_FALSE(shown(button(sheet, "choose")));
    ASSERT_TRUE(settled(sheet));

    ASSERT_TRUE(sheet.state().session);
    EXPECT_EQ(sheet.state().session->addresses, known.addresses);
    ASSERT_TRUE(sheet.state().found);
    EXPECT_TRUE(sheet.state().found->empty());
    EXPECT_EQ(textOf(sheet, "nothingFound"),
              QStringLiteral("No coins found at this wallet's %1 addresses.")
                  .arg(known.addresses.size()));
    EXPECT_EQ(textOf(sheet, "unconfirmedLeftOut"),
              "Coins still unconfirmed aren't found; import again once they confirm.");
    EXPECT_FALSE(part(sheet, "scriptsLeftOut"));  // the file holds no scripts
    // With nothing to sweep, Close is the only action left.
    EXPECT_EQ(button(sheet, "leading")->text(), "Close");
    EXPECT_FALSE(shown(button(sheet, "reviewSweep")));
    EXPECT_FALSE(shown(button(sheet, "choose")));

    const std::vector<RecordedRequest> scans = requestsTo("/api/ltc/scan");
    ASSERT_EQ(scans.size(), 1u);
    std::vector<std::string> asked;
    for (const ScanAddress& entry : known.addresses) asked.push_back(text(entry.address));
    // JSON arrays compare element by element, so the addresses must go out in the wallet's own
    // order, all in one request.
    EXPECT_EQ(json::parse(scans[0].body).at("addresses"), json(asked));

    // Copied, because the sheet's state goes away with the sheet and the id is needed after it.
    const QString id = sheet.state().session->id;
    EXPECT_TRUE(sessionHeld(id));
    QTest::mouseClick(button(sheet, "leading"), Qt::LeftButton);
    EXPECT_FALSE(section->importing());
    // Checked without a wait: the session has to be closed by the time the click returns.
    EXPECT_FALSE(sessionHeld(id));
}

// Coins of mining short of 100 confirmations can't be spent: the sweep leaves them out, and the
// summary says how much and for how many more blocks. A coin of mining without a height counts
// as one of them; one 100 blocks deep, and a coin of an ordinary transaction 1 block deep, are
// swept. Only the transactions of the shallow coins are fetched.
TEST_F(ImportSheet, CoinsOfMiningThatCantBeSpentYetAreLeftOutAndSaid) {
    startSection();
    const WalletDatSession known = peek(sweepWallet);
    const QString& script = known.addresses[0].script;
    // All five coins pay to the same script, so only their kind of transaction and their height
    // can decide which are swept. A height of tip - 99 is exactly 100 deep, the first depth at
    // which a coin of mining can be spent.
    const struct {
        FundingTransaction tx;
        std::optional<int> height;
    } coins[] = {
        {miningTransaction(script, {1'250'000'000}, 1), litecoinTip},       // 1 deep
        {miningTransaction(script, {600'000'000}, 2), std::nullopt},        // depth unknown
        {miningTransaction(script, {2'500'000'000}, 3), litecoinTip - 99},  // 100 deep
        {fundingTransaction(script, {40'000'000}, 4), litecoinTip},         // 1 deep
        {fundingTransaction(script, {20'000'000}, 5), litecoinTip - 500},   // deep
    };
    json utxos = json::array();
    for (const auto& coin : coins) {
        // Every transaction is on offer, also those that shouldn't be asked for, so that a
        // needless fetch shows in the counts at the end and not as a failed import.
        bridge.answer(rawTxPath(Network::litecoin, coin.tx.txid), ok({{"hex", text(coin.tx.hex)}}));
        json utxo = {{"txid", text(coin.tx.txid)},
                     {"vout", 0},
                     {"script", text(script)},
                     {"value", text(coin.tx.coins[0].value.text())}};
        // An unknown depth is a coin without the field, not one with a null or zero height.
        if (coin.height) utxo["height"] = *coin.height;
        utxos.push_back(utxo);
    }
    scanFinds(utxos);

    ImportWalletDatSheet& sheet = openSheet();
    sheet.takeFile(sweepWallet);
    ASSERT_TRUE(settled(sheet));
    ASSERT_TRUE(sheet.state().found);
    std::vector<QString> swept;
    for (const FoundCoin& found : *sheet.state().found) swept.push_back(found.coin.txid);
    // The swept coins keep the order of the scan's answer. The third is a coin of mining that is
    // just deep enough, and the fourth is shallow but ordinary.
    EXPECT_EQ(swept, (std::vector<QString>{coins[2].tx.txid, coins[3].tx.txid, coins[4].tx.txid}));
    ASSERT_EQ(sheet.state().immature.size(), 2u);
    // One confirmation leaves 99 blocks to wait. The coin without a height is taken to have none,
    // so it waits for the full 100.
    EXPECT_EQ(sheet.state().immature[0].blocksLeft, 99);
    EXPECT_EQ(sheet.state().immature[1].blocksLeft, 100);
    // Swept are 25 + 0.4 + 0.2 = 25.6 LTC. Left out are 12.5 + 6 = 18.5 LTC, and the wait named is
    // the longer of 99 and 100 blocks.
    EXPECT_EQ(textOf(sheet, "headline"), "Found 3 coins, 25.6 LTC");
    EXPECT_EQ(textOf(sheet, "immature"),
              "18.5 LTC from mining can be swept after 100 more blocks.");
    EXPECT_TRUE(shown(button(sheet, "reviewSweep")));
    for (int i = 0; i < 5; ++i) {
        // Coins 2 and 4 are 100 and 501 deep, enough whichever kind they are, so their
        // transactions aren't needed. For the other three only the transaction can tell whether
        // the coin was mined, and each is fetched once.
        EXPECT_EQ(count(rawTxPath(Network::litecoin, coins[i].tx.txid)), i == 2 || i == 4 ? 0u : 1u)
            << i;
    }
}

// What the sweep leaves behind is said beside what it takes: the file's scripts by their
// number, and the coins the scan can't see yet.
TEST_F(ImportSheet, TheSummarySaysWhatTheSweepLeavesBehind) {
    startSection();
    WalletDatSession session = peek(sweepWallet);
    // The file holds no scripts, so the number is put into the session by hand.
    session.scriptCount = 2;
    scanFinds(fundedCoins(session.addresses[0], {40'000'000}));
    ImportWalletDatSheet& sheet = openSheet();
    // Enters the import at the point just after an open, which lets it work on a session that no
    // file at hand would give. The id is made up and names no session of the core.
    sheet.import().checkOpened(std::make_shared<WalletFileSession>(QStringLiteral("made-up")),
                               session);
    ASSERT_TRUE(settled(sheet));
    EXPECT_EQ(textOf(sheet, "headline"), "Found 1 coin, 0.4 LTC");
    EXPECT_EQ(textOf(sheet, "scriptsLeftOut"),
              "This wallet also holds 2 scripts, such as multisigs, that aren't swept here.");
    EXPECT_EQ(textOf(sheet, "unconfirmedLeftOut"),
              "Coins still unconfirmed aren't found; import again once they confirm.");
    // A widget added to a shown sheet shows once the event loop turns.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return shown(part(sheet, "scriptsLeftOut")) && shown(part(sheet, "unconfirmedLeftOut"));
        },
        test::patienceMs));
}

TEST_F(ImportSheet, AnEncryptedWalletAsksForItsPassphraseAndRefusesAWrongOne) {
    startSection();
    ImportWalletDatSheet& sheet = openSheet();
    sheet.takeFile(encryptedRegtestWallet);
    ASSERT_TRUE(inspected(sheet));
    ASSERT_TRUE(sheet.state().info);
    EXPECT_TRUE(sheet.state().needsPassphrase());
    auto* field = part<QLineEdit>(sheet, "passphrase");
    QPushButton* unlock = button(sheet, "unlock");
    EXPECT_TRUE(shown(field));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(unlock->isEnabled());
    EXPECT_FALSE(shown(button(sheet, "choose")));
    EXPECT_EQ(button(sheet, "leading")->text(), "Cancel");
    // Spaces count as a passphrase: the button asks only whether there is text and doesn't trim
    // it.
    QTest::keyClicks(field, QStringLiteral("  "));
    EXPECT_TRUE(unlock->isEnabled());
    field->clear();

    QTest::keyClicks(field, QStringLiteral("not the passphrase"));
    QTest::keyClick(field, Qt::Key_Return);
    // The field is emptied as the passphrase is handed over, not when the answer comes, so it is
    // already empty while the core still works.
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_TRUE(settled(sheet));
    EXPECT_EQ(sheet.state().error, "That passphrase doesn't unlock this wallet. Try again.");
    // After a wrong passphrase the field stays for another try, and choosing another file is still
    // not offered.
    EXPECT_TRUE(shown(field));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(button(sheet, "leading")->text(), "Close");
    EXPECT_FALSE(shown(button(sheet, "choose")));

    // The right one: the error goes as the open starts; the wallet is regtest's.
    QTest::keyClicks(field, QStringLiteral("dwc-fixture-pass"));
    QTest::mouseClick(unlock, Qt::LeftButton);
    EXPECT_FALSE(sheet.state().error);
    EXPECT_TRUE(sheet.state().busy);
    ASSERT_TRUE(settled(sheet));
    // The network is checked after the unlock, so this sentence in place of the one about the
    // passphrase shows that the wallet did open.
    EXPECT_EQ(sheet.state().error,
              "This wallet is for Litecoin regtest, not mainnet, so its coins "
              "can't come here.");
    EXPECT_FALSE(sheet.state().session);
    // The refusal comes before the scan: the bridge is not asked about a wallet of another
    // network.
    EXPECT_TRUE(requestsTo("/api/ltc/scan").empty());
}

TEST_F(ImportSheet, AnEncryptedDescriptorWalletIsUnlockedAndScanned) {
    startSection();
    scanFinds(json::array());
    ImportWalletDatSheet& sheet = openSheet();
    sheet.takeFile(descriptorWallet);
    ASSERT_TRUE(inspected(sheet));
    ASSERT_TRUE(sheet.state().needsPassphrase());
    QTest::keyClicks(part<QLineEdit>(sheet, "passphrase"), QStringLiteral("btcr-test-password"));
    QTest::keyClick(part<QLineEdit>(sheet, "passphrase"), Qt::Key_Return);
    ASSERT_TRUE(settled(sheet));
    // The message is built only when the assertion fails, which is just when there is an error to
    // read.
    ASSERT_FALSE(sheet.state().error) << text(*sheet.state().error);
    ASSERT_TRUE(sheet.state().session);
    // The number is written by the default locale, so the expected text follows whatever locale
    // the test runs under.
    EXPECT_EQ(textOf(sheet, "searched"),
              QStringLiteral("Searched %1 addresses (descriptor wallet, encrypted).")
                  .arg(QLocale().toString(qint64(sheet.state().session->addresses.size()))));
    EXPECT_EQ(button(sheet, "leading")->text(), "Close");
}

TEST_F(ImportSheet, WalletsOfOtherNetworksAreRefusedAndTheirSessionsClosed) {
    startSection();
    // The store holds four sessions: a fifth pushes out the oldest. With four of the test's
    // own open, a session the sheet left open would push out the first of them.
    std::vector<WalletDatSession> mine;
    for (int n = 0; n < 4; ++n) mine.push_back(peek(sweepWallet));
    for (const QString& path : {plainRegtestWallet, bitcoinTestnetWallet}) {
        SCOPED_TRACE(path.toStdString());
        ImportWalletDatSheet& sheet = openSheet();
        sheet.takeFile(path);
        ASSERT_TRUE(settled(sheet));
        const QString network =
            path == plainRegtestWallet ? QStringLiteral("regtest") : QStringLiteral("testnet");
        EXPECT_EQ(sheet.state().error,
                  QStringLiteral("This wallet is for Litecoin ") + network +
                      QStringLiteral(", not mainnet, so its coins can't come here."));
        // The network is known to be wrong only once there is a session, so refusing the file also
        // means closing that session.
        EXPECT_FALSE(sheet.state().session);
        EXPECT_TRUE(shown(button(sheet, "choose")));
        QTest::keyClick(&sheet, Qt::Key_Escape);
    }
    // The first refused file pushed out the oldest; had either stayed open, the next open
    // would push out the second.
    EXPECT_FALSE(sessionHeld(mine[0].id));
    // The count goes like this: the first file makes five sessions and pushes out mine[0], and
    // closing it leaves three. The second file makes four and leaves three again. This open makes
    // four, so mine[1] stays. A session left open by either file would have made it five.
    peek(sweepWallet);
    EXPECT_TRUE(sessionHeld(mine[1].id));
}

TEST_F(ImportSheet, ClosingWhileTheFileOpensClosesTheSessionThatArrivesAfterwards) {
    startSection();
    std::vector<WalletDatSession> mine;
    for (int n = 0; n < 4; ++n) mine.push_back(peek(sweepWallet));
    ImportWalletDatSheet& sheet = openSheet();
    sheet.takeFile(sweepWallet);
    ASSERT_TRUE(inspected(sheet));
    // The wallet isn't encrypted, so its open follows the inspection without a prompt and is
    // running by now.
    ASSERT_TRUE(sheet.state().busy);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(section->importing());
    // The open ends off the main thread and its session is closed back on it: the next open
    // finds room without pushing out the test's second session.
    openEnded();
    EXPECT_TRUE(requestsTo("/api/ltc/scan").empty());
    // The sheet's open pushed out mine[0], and closing its late session left three, so this one
    // fits as the fourth. It must come after openEnded(), or the late session might still be in
    // the store.
    peek(sweepWallet);
    EXPECT_TRUE(sessionHeld(mine[1].id));
}

TEST_F(ImportSheet, AFailedScanShowsItsSentenceAndOnlyClose) {
    startSection();
    // 429 is the HTTP status for too many requests, which the sheet turns into its own sentence
    // about the hourly limit.
    bridge.answer("/api/ltc/scan", refused(429));
    ImportWalletDatSheet& sheet = openSheet();
    sheet.takeFile(sweepWallet);
    ASSERT_TRUE(settled(sheet));
    EXPECT_EQ(sheet.state().error,
              "The bridge looks up at most 5 wallets an hour from each "
              "connection. Try again in an hour.");
    // A failed scan doesn't end the session. It stays with the sheet, and closing the sheet must
    // close it.
    ASSERT_TRUE(sheet.state().session);
    EXPECT_FALSE(sheet.state().found);
    EXPECT_EQ(button(sheet, "leading")->text(), "Close");
    EXPECT_FALSE(shown(button(sheet, "choose")));
    EXPECT_FALSE(shown(button(sheet, "reviewSweep")));
    const QString id = sheet.state().session->id;
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sessionHeld(id));
}

TEST_F(ImportSheet, ClosingWhileTheScanRunsStopsItAndClosesTheSession) {
    startSection();
    // The job stays at 40% however often it is asked for, so the scan can't end by itself before
    // the sheet is closed.
    bridge.answer("/api/ltc/scan", ok({{"id", "job"}}));
    bridge.answer("/api/ltc/scan/job", ok({{"status", "running"}, {"progress", 40}}));
    ImportWalletDatSheet& sheet = openSheet();
    sheet.takeFile(sweepWallet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.state().busy == "Looking for coins, 40%…"; },
                                test::patienceMs));
    EXPECT_EQ(button(sheet, "leading")->text(), "Cancel");
    const QString id = sheet.state().session->id;
    QTest::mouseClick(button(sheet, "leading"), Qt::LeftButton);
    EXPECT_FALSE(sessionHeld(id));
    // One poll may already be on its way when the sheet closes, which is why one more than this
    // number is allowed.
    const std::size_t polls = count("/api/ltc/scan/job");
    QTest::qWait(100);
    EXPECT_LE(count("/api/ltc/scan/job"), polls + 1);
}

TEST_F(ImportSheet, TooManyAddressesAreRefusedAndExactlyTheLimitIsScanned) {
    startSection();
    // Builds a session of any size without a file. The entries all repeat one address, because the
    // limit goes by the number of entries and not by distinct addresses. The skipped descriptor is
    // there to see that it is listed even when no scan takes place.
    const auto sessionOf = [&](qsizetype count) {
        WalletDatSession session;
        session.id = QStringLiteral("made-up");
        session.format = QStringLiteral("descriptor");
        session.network = QStringLiteral("mainnet");
        for (qsizetype n = 0; n < count; ++n) {
            session.addresses.push_back({address, script, QStringLiteral("p2wpkh"), 0});
        }
        session.skipped.push_back({QString(), QStringLiteral("a descriptor without keys")});
        return session;
    };
    {
        ImportWalletDatSheet& sheet = openSheet();
        // One address over the limit. The wallet is refused as a whole; it isn't cut down to the
        // first 25,000.
        sheet.import().checkOpened(std::make_shared<WalletFileSession>(QStringLiteral("made-up")),
                                   sessionOf(25'001));
        ASSERT_TRUE(settled(sheet));
        EXPECT_EQ(sheet.state().error,
                  "This wallet has 25,001 addresses; the bridge can look up at "
                  "most 25,000 an hour. Import a smaller wallet, or ask for help.");
        EXPECT_FALSE(sheet.state().busy);
        // The session stays although its wallet is refused, so that the sheet can still list what
        // was skipped.
        EXPECT_TRUE(sheet.state().session);
        EXPECT_EQ(textOf(sheet, "skippedReason"), "a descriptor without keys");
        EXPECT_EQ(button(sheet, "leading")->text(), "Close");
        QTest::keyClick(&sheet, Qt::Key_Escape);
    }
    scanFinds(json::array());
    ImportWalletDatSheet& sheet = openSheet();
    sheet.import().checkOpened(std::make_shared<WalletFileSession>(QStringLiteral("made-up")),
                               sessionOf(25'000));
    ASSERT_TRUE(settled(sheet));
    EXPECT_FALSE(sheet.state().error);
    // The 25,000 addresses go out in five requests, 5,000 to a request on average.
    EXPECT_EQ(count("/api/ltc/scan"), 5u);
    EXPECT_EQ(textOf(sheet, "nothingFound"), "No coins found at this wallet's 25,000 addresses.");
    QTest::keyClick(&sheet, Qt::Key_Escape);

    // A wallet without addresses gets an error of its own rather than a scan that finds nothing,
    // and the skipped descriptors beside it say what the wallet does hold.
    ImportWalletDatSheet& empty = openSheet();
    empty.import().checkOpened(std::make_shared<WalletFileSession>(QStringLiteral("made-up")),
                               sessionOf(0));
    ASSERT_TRUE(settled(empty));
    EXPECT_EQ(empty.state().error, "This wallet has no keys to look for coins with.");
    EXPECT_EQ(textOf(empty, "skippedTitle"),
              "Not searched (1): the wallet has these, but this wallet can't sweep them.");
}

// Each step of the import and what the scan found are said as they come, wherever the focus is
// (on the sheet's buttons).
TEST_F(ImportSheet, EveryStepAndWhatTheScanFoundAreSaid) {
    startSection();
    const WalletDatSession known = peek(sweepWallet);
    ASSERT_FALSE(known.addresses.empty());
    scanFinds(fundedCoins(known.addresses[0], {40'000'000}));
    ImportWalletDatSheet& sheet = openSheet();
    // Listening starts before the file is taken, or the first step would already have been said.
    AccessibleEvents events;
    sheet.takeFile(sweepWallet);
    ASSERT_TRUE(settled(sheet));
    ASSERT_TRUE(sheet.state().found);

    const std::vector<QString> steps = events.heardFrom(part(sheet, "busy"));
    const QString expected[] = {
        QStringLiteral("Reading ") + QFileInfo(sweepWallet).fileName() + u'…',
        QStringLiteral("Reading the wallet and deriving its addresses…"),
        QStringLiteral("Looking for coins at %1 addresses. This takes a minute or two…")
            .arg(known.addresses.size())};
    // Each search goes on from the last match, so the steps must have been said in this order,
    // though others may come between them. Once one is missing, the search stands at the end and
    // the later ones fail as well.
    auto from = steps.begin();
    for (const QString& step : expected) {
        from = std::find(from, steps.end(), step);
        EXPECT_NE(from, steps.end()) << step.toStdString();
    }
    EXPECT_TRUE(events.heard(QStringLiteral("Found 1 coin, 0.4 LTC")));
    // Exactly one entry: the headline is said once and not repeated.
    EXPECT_EQ(events.heardFrom(part(sheet, "headline")),
              std::vector<QString>{QStringLiteral("Found 1 coin, 0.4 LTC")});
}

// A sheet that found coins at the sweep wallet's first two addresses.
class FoundSweep : public ImportTest {
  protected:
    // Two coins at the first address and one at the second make 0.4 + 0.02 + 0.3 = 0.72 LTC,
    // spread over more than one address so that the match of coins to keys can be checked.
    void SetUp() override {
        ImportTest::SetUp();
        startSection();
        known = peek(sweepWallet);
        ASSERT_GE(known.addresses.size(), 2u);
        json coins = fundedCoins(known.addresses[0], {40'000'000, 2'000'000});
        for (const json& other : fundedCoins(known.addresses[1], {30'000'000})) {
            coins.push_back(other);
        }
        scanFinds(coins);
        sheet = &openSheet();
        sheet->takeFile(sweepWallet);
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use the
        // sheet and its found coins without asking again.
        ASSERT_TRUE(settled(*sheet));
        ASSERT_TRUE(sheet->state().found);
        ASSERT_EQ(sheet->state().found->size(), 3u);
    }

    WalletDatSession known;
    // Not owned here: the sheet belongs to the section, and the pointer must not be used once the
    // sheet has closed.
    ImportWalletDatSheet* sheet = nullptr;
};

TEST_F(FoundSweep, TheSummaryOffersReviewSweepWhichHandsTheSweepToTheReview) {
    EXPECT_EQ(textOf(*sheet, "headline"), "Found 3 coins, 0.72 LTC");
    EXPECT_TRUE(shown(button(*sheet, "reviewSweep")));
    EXPECT_TRUE(button(*sheet, "reviewSweep")->isDefault());
    EXPECT_EQ(button(*sheet, "leading")->text(), "Close");
    const QString id = sheet->state().session->id;
    // Notes whether the import was still open at the moment the model announced the review. The
    // sheet has to be gone first, so the two don't stand over each other.
    bool reviewWhileImporting = false;
    QObject::connect(model.get(), &AppModel::reviewChanged,
                     [&] { reviewWhileImporting = section->importing(); });

    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(sheet->state().busy, "Fetching the coins' transactions and planning the sweep…");
    EXPECT_FALSE(button(*sheet, "reviewSweep")->isEnabled());
    // Waits for the import to end rather than for settled(), because success closes the sheet
    // whose state settled() would read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section->importing(); }, test::patienceMs));

    ASSERT_TRUE(model->review());
    EXPECT_FALSE(reviewWhileImporting);
    const PendingPayment& sweep = *model->review();
    EXPECT_EQ(sweep.kind, PendingPayment::Kind::sweep);
    EXPECT_EQ(sweep.to, address);
    ASSERT_TRUE(sweep.sweep);
    ASSERT_TRUE(sweep.sweep->session);
    EXPECT_EQ(sweep.sweep->session->id(), id);
    ASSERT_EQ(sweep.sweep->coins.size(), 3u);
    // The last coin is the one at the second address, so it has to carry that address's key. A
    // mix-up of coins and keys would show here.
    EXPECT_EQ(sweep.sweep->coins[2].keyRef, known.addresses[1].keyRef);
    // The sweep keeps nothing back as change: what arrives is the whole 72,000,000 litoshis less
    // the fee.
    EXPECT_EQ(sweep.litoshis.count(), 72'000'000u - sweep.plan.fee);
    // The review shares the session's owner now.
    EXPECT_TRUE(sessionHeld(id));
    // Closing the sheet no longer ends a session that was handed over, so the test ends it itself.
    sweep.sweep->session->close();
}

TEST_F(FoundSweep, AFailedPreparationShowsItsSentenceAndKeepsTheSummary) {
    // Too little to pay the fee at this rate: the wallet core's own sentence.
    json terms = info;
    // The three coins hold 72,000,000 litoshis, and at this rate the fee would be more than that.
    terms["ltcFeeRate"] = 400'000;
    bridge.answer("/api/info", ok(terms));
    // Makes the same plan as the sheet will, from the same coins, transactions, address and rate,
    // to learn the sentence with which the core refuses it.
    std::vector<SweepCoin> coins;
    for (const FoundCoin& found : *sheet->state().found) {
        coins.push_back({found.coin.txid, found.coin.vout, found.address.keyRef});
    }
    std::optional<QString> sentence;
    try {
        WalletCore::planSweepSession(sheet->state().session->id, coins, fundingHex, address,
                                     400'000);
    } catch (const CoreError& error) {
        sentence = error.message();
    }
    // If the plan had succeeded, there would be no sentence to compare with and the test would
    // prove nothing.
    ASSERT_TRUE(sentence);

    QTest::mouseClick(button(*sheet, "reviewSweep"), Qt::LeftButton);
    ASSERT_TRUE(settled(*sheet));
    EXPECT_EQ(sheet->state().error, sentence);
    // A failed preparation leaves the sheet, its session and its summary as they were, so the user
    // can try again without another scan.
    EXPECT_TRUE(section->importing());
    EXPECT_EQ(textOf(*sheet, "headline"), "Found 3 coins, 0.72 LTC");
    EXPECT_TRUE(shown(button(*sheet, "reviewSweep")));
    EXPECT_TRUE(button(*sheet, "reviewSweep")->isEnabled());
    EXPECT_EQ(button(*sheet, "leading")->text(), "Close");
    EXPECT_FALSE(model->review());

    // Pressed again, at the usual rate, a new preparation clears the error and hands off.
    scriptInfo();
    QTest::mouseClick(button(*sheet, "reviewSweep"), Qt::LeftButton);
    // The old error goes as soon as the button is pressed, before the new preparation has any
    // result.
    EXPECT_FALSE(sheet->state().error);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section->importing(); }, test::patienceMs));
    ASSERT_TRUE(model->review());
    // The rate is asked for anew on each try: 3 is the usual one, not the 400,000 of the try that
    // failed.
    EXPECT_EQ(model->review()->sweep->feeRate, 3u);
    model->review()->sweep->session->close();
}

TEST_F(FoundSweep, TheWalletItsCoinsAndEveryErrorReachTheAccessibilityTree) {
    // Widgets added to a sheet already on screen show only once the event loop has turned, so
    // pending events are handled before the texts are looked for.
    QCoreApplication::processEvents();
    EXPECT_TRUE(readsAloud(*sheet, QFileInfo(sweepWallet).absoluteFilePath()));
    EXPECT_TRUE(readsAloud(*sheet, textOf(*sheet, "headline")));
    for (const QString& total : textsOf(*sheet, "kindTotal")) {
        EXPECT_TRUE(readsAloud(*sheet, total)) << text(total);
    }
    json terms = info;
    terms["ltcFeeRate"] = 400'000;
    bridge.answer("/api/info", ok(terms));
    QTest::mouseClick(button(*sheet, "reviewSweep"), Qt::LeftButton);
    ASSERT_TRUE(settled(*sheet));
    ASSERT_TRUE(sheet->state().error);
    // The error appears after the summary is already up, and must reach the tree as well.
    EXPECT_TRUE(readsAloud(*sheet, *sheet->state().error));
}

TEST_F(FoundSweep, ASweepPreparedAfterTheSheetWentAwayIsDropped) {
    const QString txid = sheet->state().found->front().coin.txid;
    const QString other = sheet->state().found->back().coin.txid;
    // Coins can share a transaction, as outputs of one. The first and the last must not here,
    // because a fetch of the last one's transaction is the sign that the preparation went on.
    ASSERT_NE(other, txid);
    const std::string path = rawTxPath(Network::litecoin, txid);
    // The right transaction, only 800 ms late, which leaves time to close the sheet while the
    // preparation waits for it.
    ScriptedAnswer late = ok({{"hex", text(fundingHex.value(txid))}});
    late.delay = 800ms;
    bridge.answer(path, late);
    const QString id = sheet->state().session->id;

    QTest::mouseClick(button(*sheet, "reviewSweep"), Qt::LeftButton);
    ASSERT_TRUE(sheet->state().busy);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(section->importing());
    // The session closes with the sheet, without waiting for the late answer.
    EXPECT_FALSE(sessionHeld(id));
    // The preparation stops at its next wait: nothing more is fetched.
    QTest::qWait(1500);
    // At most one, not exactly one: the sheet may have closed before the request went out.
    EXPECT_LE(count(path), 1u);
    EXPECT_EQ(count(rawTxPath(Network::litecoin, other)), 0u);
    EXPECT_FALSE(model->review());
    // A later sheet hands nothing stale over either.
    ImportWalletDatSheet& next = openSheet();
    QTest::keyClick(&next, Qt::Key_Escape);
    EXPECT_FALSE(model->review());
}

TEST_F(FoundSweep, ASweepPreparedAfterTheSectionWentAwayIsDropped) {
    const QString txid = sheet->state().found->front().coin.txid;
    ScriptedAnswer late = ok({{"hex", text(fundingHex.value(txid))}});
    late.delay = 800ms;
    // Holds the preparation at its first coin, so that it is still under way when the section is
    // destroyed.
    bridge.answer(rawTxPath(Network::litecoin, txid), late);
    const QString id = sheet->state().session->id;

    QTest::mouseClick(button(*sheet, "reviewSweep"), Qt::LeftButton);
    ASSERT_TRUE(sheet->state().busy);
    // The settings view goes, and the section and its sheet with it.
    section.reset();
    // No key or button closed this sheet. Destroying the section has to end the session all the
    // same.
    EXPECT_FALSE(sessionHeld(id));
    // Longer than the 800 ms of the late answer, so a preparation that was still alive would have
    // had time to hand its sweep over.
    QTest::qWait(1500);
    EXPECT_FALSE(model->review());
}

}  // namespace
}  // namespace kesto::test
