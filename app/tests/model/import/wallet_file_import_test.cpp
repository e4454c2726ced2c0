/*
 * Drives WalletFileImport through its steps: take a file, unlock it if encrypted, scan for coins,
 * prepare a sweep and hand it on. The tests read the import's state right after a call, for what
 * must change at once, and again after settled(), for what the pool's threads and the bridge bring
 * later. Much of the care goes to the wallet core's session: who holds it open, and that it closes
 * with its last holder.
 */
#include <QLocale>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include <vector>

#include "model/wallet_file_import.h"
#include "services/core_client/wallet_core.h"
#include "support/funding_transactions.h"
#include "support/model_access.h"
#include "support/patience.h"
#include "support/payment_test.h"

// The import of a wallet file as the model runs it, with no widget: the real wallet core reads
// the project's wallet files, and a scripted bridge finds their coins.
namespace kesto::test {
namespace {

QString walletFile(const char* name) {
    return QStringLiteral(KESTO_APP_TEST_DATA_DIR "/wallets/") + QString::fromLatin1(name);
}

const QString sweepWallet = walletFile("ltc-mainnet-sweep-wallet.dat");
const QString encryptedRegtestWallet = walletFile("ltc-regtest-encrypted-wallet.dat");

// Asks the core to plan a sweep with no coins and a dummy destination, which is not expected to
// succeed. Only the error that says the wallet was closed means the session is gone; any other
// error comes from a session still held. The check hangs on the exact wording of that sentence.
bool sessionHeld(const QString& id) {
    try {
        WalletCore::planSweepSession(id, {}, {}, QStringLiteral("x"), 1);
    } catch (const CoreError& error) {
        return error.message() != "the imported wallet was closed or timed out; open it again";
    }
    return true;
}

class WalletFileImportTest : public PaymentTest {
  protected:
    void SetUp() override {
        PaymentTest::SetUp();
        // The import's sentences group digits by the default locale; fixed here so that the
        // expected texts don't vary with the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        holdKey();
        scriptInfo();
        AppModel& m = start();
        // Handed to the model directly, without a refresh. The import needs it to know which
        // network the wallet must belong to.
        ModelAccess(m).setInfo(BridgeInfo::fromJson(toQt(info)));
        import = std::make_unique<WalletFileImport>(m);
        // `changed` also fires when something other than the busy line changed, so a line equal to
        // the last one is skipped. The list then holds each step once, in order.
        QObject::connect(import.get(), &WalletFileImport::changed, [this] {
            const std::optional<QString>& busy = import->state().busy;
            if (busy && (busyLines.empty() || busyLines.back() != *busy)) {
                busyLines.push_back(*busy);
            }
        });
    }

    // The import goes first because it was built on the model, which belongs to the base fixture.
    // The sessions opened by peek() have no other owner and must be closed by hand.
    void TearDown() override {
        import.reset();
        for (const QString& id : ownSessions) WalletCore::closeSession(id);
        PaymentTest::TearDown();
    }

    // Settled means that nothing is running, not that it went well: an error or a wait for a
    // passphrase counts as well. False means that the patience ran out.
    bool settled() {
        return QTest::qWaitFor([&] { return !import->state().inspecting && !import->state().busy; },
                               test::patienceMs);
    }

    // The file opened by the test itself, to know its addresses; closed when the test ends.
    WalletDatSession peek(const QString& path) {
        // No passphrase is given, so this suits unencrypted files only.
        WalletDatSession session = WalletCore::openWalletDat(path, std::nullopt);
        ownSessions.push_back(session.id);
        return session;
    }

    // A scan takes two requests: the first answers with a job's id, the second asks for that job,
    // which is already done and lists the coins.
    void scanFinds(const json& utxos) {
        bridge.answer("/api/ltc/scan", ok({{"id", "job"}}));
        bridge.answer("/api/ltc/scan/job", ok({{"status", "done"}, {"utxos", utxos}}));
    }

    std::unique_ptr<WalletFileImport> import;
    std::vector<QString> busyLines;  // each busy line as it appeared
    std::vector<QString> ownSessions;
};

TEST_F(WalletFileImportTest, AFileIsReadOpenedScannedAndItsSweepHandedOffWithItsSession) {
    // A second, separate session on the same file, which gives the addresses to put coins at and
    // to compare with.
    const WalletDatSession known = peek(sweepWallet);
    scanFinds(fundedCoins(known.addresses[0], {40'000'000, 2'000'000}));

    import->take(sweepWallet);
    // Checked before any event loop has run: take() must show its state at once, while the reading
    // has only begun.
    EXPECT_TRUE(import->state().inspecting);
    EXPECT_EQ(import->state().file, sweepWallet);
    // The file is read on the import's own threads, never on Qt's global pool.
    EXPECT_EQ(WalletFileImport::pool().activeThreadCount(), 1);
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    ASSERT_TRUE(settled());
    // The error is read only when the assertion fails, which is when there is one.
    ASSERT_FALSE(import->state().error) << text(*import->state().error);
    ASSERT_TRUE(import->state().session);
    EXPECT_EQ(import->state().session->addresses, known.addresses);
    ASSERT_TRUE(import->state().found);
    ASSERT_EQ(import->state().found->size(), 2u);
    EXPECT_EQ(import->state().found->front().address, known.addresses[0]);
    // Formatted as the import does it, with grouped digits, so the test holds whatever the number
    // of addresses in the file.
    const QString count = QLocale().toString(qint64(known.addresses.size()));
    EXPECT_EQ(busyLines, (std::vector<QString>{
                             QStringLiteral("Reading ltc-mainnet-sweep-wallet.dat…"),
                             QStringLiteral("Reading the wallet and deriving its addresses…"),
                             QStringLiteral("Looking for coins at ") + count +
                                 QStringLiteral(" addresses. This takes a minute or two…"),
                             QStringLiteral("Looking for coins…"),
                         }));

    const QString id = import->state().session->id;
    std::vector<PendingPayment> handedOn;
    QObject::connect(import.get(), &WalletFileImport::sweepPrepared,
                     [&](const PendingPayment& sweep) { handedOn.push_back(sweep); });
    import->reviewSweep();
    EXPECT_EQ(import->state().busy, "Fetching the coins' transactions and planning the sweep…");
    ASSERT_TRUE(QTest::qWaitFor([&] { return import->state().handedOff; }, test::patienceMs));
    ASSERT_EQ(handedOn.size(), 1u);
    // Moved out and the list cleared, so that `sweep` is the only copy the test holds. One left in
    // the list would keep the session open and spoil the last check.
    std::optional<PendingPayment> sweep = std::move(handedOn.front());
    handedOn.clear();
    ASSERT_TRUE(sweep->sweep && sweep->sweep->session);
    EXPECT_EQ(sweep->sweep->session->id(), id);

    // The payment shares the session's owner: ending the import leaves it open, and the last
    // copy of the payment to go closes it.
    import->end();
    EXPECT_TRUE(sessionHeld(id));
    // With two copies, letting one go must not close the session; the other may still be waiting
    // to be signed.
    std::optional<PendingPayment> copy = sweep;
    sweep.reset();
    EXPECT_TRUE(sessionHeld(id));
    copy.reset();
    EXPECT_FALSE(sessionHeld(id));
}

TEST_F(WalletFileImportTest, EndingTheImportClosesItsSessionLetsItsListsGoAndStartsNothing) {
    // An empty scan is enough here: the import settles with a session and no coins.
    scanFinds(json::array());
    import->take(sweepWallet);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(import->state().session);
    const QString id = import->state().session->id;
    // A weak pointer shows whether the address lists were freed without keeping them alive itself.
    const std::weak_ptr<const WalletDatSession> lists = import->state().session;

    import->end();
    EXPECT_FALSE(sessionHeld(id));
    EXPECT_TRUE(lists.expired());
    EXPECT_FALSE(import->state().found);
    import->take(sweepWallet);
    // After end() the import stays closed: a new file sets no busy line and puts no work on the
    // pool.
    EXPECT_FALSE(import->state().busy);
    EXPECT_EQ(WalletFileImport::pool().activeThreadCount(), 0);
}

TEST_F(WalletFileImportTest, AnEncryptedFileWaitsForItsPassphraseAndAWrongOneAsksAgain) {
    import->take(encryptedRegtestWallet);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(import->state().needsPassphrase());
    import->unlock(SecretBytes(QByteArrayView("not the passphrase")));
    // The request for a passphrase goes away as soon as one is given, so it can't be answered
    // twice during the reading.
    EXPECT_EQ(import->state().busy, "Reading the wallet and deriving its addresses…");
    EXPECT_FALSE(import->state().needsPassphrase());
    ASSERT_TRUE(settled());
    // A wrong passphrase isn't final: the error is shown and the request comes back for the same
    // file.
    EXPECT_EQ(import->state().error, "That passphrase doesn't unlock this wallet. Try again.");
    EXPECT_TRUE(import->state().needsPassphrase());

    import->unlock(SecretBytes(QByteArrayView("dwc-fixture-pass")));
    // The old error is cleared when the new try begins, not when it ends.
    EXPECT_FALSE(import->state().error);
    ASSERT_TRUE(settled());
    // The passphrase is right this time, but the file is for regtest while the bridge's info
    // isn't, so no session is kept.
    EXPECT_EQ(import->state().error,
              "This wallet is for Litecoin regtest, not mainnet, so its coins can't come here.");
    EXPECT_FALSE(import->state().session);
}

TEST(WalletFileImportFailures, EachFailureShowsItsSentenceAndACancellationNone) {
    // Packs an error as an exception_ptr, the form in which failureSentence takes it.
    const auto thrown = [](auto error) { return std::make_exception_ptr(std::move(error)); };
    // No sentence means that nothing is shown, as for a cancellation. Where the core gives the
    // number of addresses, 31'204, the sentence is built from it; without one, the core's own
    // message is used. The foreign error's text is replaced by a general sentence, so "out of
    // memory" doesn't reach the user.
    const struct {
        const char* name;
        std::exception_ptr failure;
        std::optional<QString> sentence;
    } cases[] = {
        {"cancelled",
         thrown(CoreError(QStringLiteral("The wallet file's opening was cancelled."),
                          QStringLiteral("cancelled"))),
         std::nullopt},
        {"wrong passphrase",
         thrown(CoreError(QStringLiteral("wrong passphrase"), QStringLiteral("wrongPassphrase"))),
         QStringLiteral("That passphrase doesn't unlock this wallet. Try again.")},
        {"too many addresses",
         thrown(CoreError(QStringLiteral("This wallet has 31204 addresses, more than can be "
                                         "swept here."),
                          QStringLiteral("tooManyAddresses"), 31'204)),
         QStringLiteral("This wallet has 31,204 addresses; the bridge can look up at most 25,000 "
                        "an hour. Import a smaller wallet, or ask for help.")},
        {"too many addresses, uncounted",
         thrown(CoreError(QStringLiteral("This wallet has too many addresses."),
                          QStringLiteral("tooManyAddresses"))),
         QStringLiteral("This wallet has too many addresses.")},
        {"in use",
         thrown(CoreError(QStringLiteral("The wallet is open in Litecoin Core."),
                          QStringLiteral("inUse"))),
         QStringLiteral("The wallet is open in Litecoin Core.")},
        {"the bridge", thrown(APIError(429, QStringLiteral("Too many scans."))),
         QStringLiteral("Too many scans.")},
        {"foreign", thrown(std::runtime_error("out of memory")),
         QStringLiteral("Something went wrong, so this didn't finish. Try again.")},
    };
    // This test has no fixture to set the locale, and "31,204" depends on it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& c : cases) {
        EXPECT_EQ(WalletFileImport::failureSentence(c.failure), c.sentence) << c.name;
    }
}

}  // namespace
}  // namespace kesto::test
