/*
 * Drives a model through creating, opening and removing a wallet and through a change of bridge
 * server, and checks what is then held in memory, in the settings and on disk. The scripted bridge
 * and prompt come from the PaymentTest fixture, so a test queues its passphrases and answers first
 * and then waits for the model's task. Tests that need a full wallet begin with startWithWallet,
 * which puts in the state that removal or a server change has to clear or keep. A test that moves
 * the model to a server of its own calls endModel before that server goes out of scope.
 */
#include <QDir>
#include <QSignalSpy>
#include <QTimer>

#include "services/bridge/api.h"
#include "support/patience.h"
#include "support/payment_test.h"
#include "support/wait_for_task.h"

namespace kesto::test {
namespace {

class Lifecycle : public PaymentTest {
  protected:
    // The spent coin is named after the txid, so samples with different ids hold different coins.
    // The fixed UTC time keeps the stored JSON the same in whatever time zone the test runs.
    static Outgoing sample(const QString& txid) {
        return {txid,
                Network::litecoin,
                PaymentKind::send,
                QStringLiteral("someone"),
                Litoshis(5),
                Litoshis(1),
                {txid + QStringLiteral(":0")},
                QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC)};
    }

    // Stands a folder with a file in it where `path` was, so that deleting it fails.
    static void blockDeletion(const QString& path) {
        // The result is ignored because an absent file is fine. A file still standing there would
        // make the mkpath below fail.
        QFile::remove(path);
        // A fatal assertion in a helper ends the helper and not the test that called it, and it
        // needs a function returning void.
        ASSERT_TRUE(QDir().mkpath(path));
        QFile inside(path + QStringLiteral("/keep"));
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    }

    // Undoes blockDeletion. The delete has to be recursive because the folder holds the keep file.
    static void unblock(const QString& path) { QDir(path).removeRecursively(); }

    // A wallet with its key, lists, views and seen deposits, as a running model holds them.
    AppModel& startWithWallet() {
        AppModel& m = startWithCoins({});
        ModelAccess(m).setOutgoing({sample(QString(64, u'1'))});
        // Saved as well as set, since the removal test looks for the stored copy after the list in
        // memory has been emptied.
        EXPECT_TRUE(ModelAccess(m).saveOutgoing());
        ModelAccess(m).setDeposits({DepositEntry{QString(64, u'2'),
                                                 0,
                                                 SignedAmount{Litoshis(50'000'000)},
                                                 1,
                                                 3,
                                                 QStringLiteral("pending"),
                                                 {},
                                                 {},
                                                 {}}});
        // The entry "x:0" names no deposit of the list above. The tests look at whether a status
        // is held, not at what it says.
        ModelAccess(m).setKnownDepositStatus(
            AppModel::DepositStatuses{{QStringLiteral("x:0"), QStringLiteral("pending")}});
        return m;
    }

    // The sentence of the E that creating a wallet from `candidate` throws.
    template <class E>
    QString refusalOf(const SecretBytes& candidate) {
        // An E alone is turned into its sentence. Another exception leaves the helper and fails
        // the test, so the type named by the caller is checked along with the words.
        try {
            waitForTask(model->createWallet(SecretBytes::copyOf(candidate.span())));
            // Reached when the task ended without throwing. This macro records the failure and
            // goes on, which a function returning a QString needs, as the fatal forms return
            // nothing.
            ADD_FAILURE() << "created";
        } catch (const E& thrown) {
            return thrown.message();
        }
        return {};
    }
};

TEST_F(Lifecycle, ANewWalletKeepsItsKeyInTheVaultAndItsAddressInTheSettings) {
    scriptInfo();
    // Stored under the address that the key below stands for, so the list can be found once
    // creation has worked out that address.
    store(settingsTable.outgoing.prefix + address,
          QJsonDocument(QJsonArray{sample(QString(64, u'5')).toJson()}).toJson());
    AppModel& m = start();
    // A status left over from before the creation, so that its absence below shows that creating a
    // wallet resets it.
    ModelAccess(m).setKnownDepositStatus(
        AppModel::DepositStatuses{{QStringLiteral("x:0"), QStringLiteral("credited")}});
    prompt.choose(passphrase);

    waitForTask(m.createWallet(SecretBytes::copyOf(key.span())));

    EXPECT_TRUE(QFile::exists(walletKeyURL()));
    EXPECT_EQ(stored(QStringLiteral("address")).toString(), address);
    EXPECT_EQ(m.address(), address);
    // A key used before finds its lists again.
    ASSERT_EQ(m.outgoing().size(), 1u);
    EXPECT_EQ(m.outgoing()[0].txid, QString(64, u'5'));
    EXPECT_FALSE(m.knownDepositStatus());
    // The request for the bridge's terms can still be on its way when creation has ended, so the
    // test keeps the event loop running until it arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return count("/api/info") > 0; }, test::patienceMs));

    // The key in the vault is this one.
    prompt.passphrases.push_back(passphrase);
    EXPECT_EQ(resultOf(m.unlockKey(QStringLiteral("show the key"))), key);
}

TEST_F(Lifecycle, ASecondWalletOrARejectedKeyChangesNothing) {
    AppModel& m = start();
    EXPECT_FALSE(refusalOf<CoreError>(SecretBytes("not a key")).isEmpty());
    EXPECT_FALSE(QFile::exists(walletKeyURL()));

    // The passphrase for the new vault is never chosen.
    prompt.choices.push_back(std::nullopt);
    // The key itself is good, so creation gets as far as asking for a new passphrase. The nullopt
    // queued above stands for a cancelled choice, and no key file may be left from the attempt.
    EXPECT_EQ(refusalOf<VaultError>(key), "could not protect the key");
    EXPECT_FALSE(QFile::exists(walletKeyURL()));

    holdKey();
    // A nullopt value removes the setting. With the address gone, the refusal below has to rest on
    // the key file alone.
    ASSERT_TRUE(storeSettings({{QStringLiteral("address"), std::nullopt}}));
    const auto keyFile = [] {
        QFile file(walletKeyURL());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The bytes are kept because the file's existence wouldn't show whether a second creation had
    // overwritten it.
    const QByteArray held = keyFile();
    EXPECT_EQ(refusalOf<VaultError>(WalletCore::newKey()),
              "This computer already has a wallet. Remove it first.");
    EXPECT_EQ(keyFile(), held);
    EXPECT_FALSE(m.address());
    EXPECT_FALSE(openSettings()->contains(QStringLiteral("address")));
}

// A key file whose address was lost opens again under its passphrase, with its lists.
TEST_F(Lifecycle, AKeyFileWithoutItsAddressOpensAgainUnderItsPassphrase) {
    scriptInfo();
    holdKey();
    store(settingsTable.outgoing.prefix + address,
          QJsonDocument(QJsonArray{sample(QString(64, u'5')).toJson()}).toJson());
    // Removed before the start, so the model comes up without an address although the key file is
    // there.
    ASSERT_TRUE(storeSettings({{QStringLiteral("address"), std::nullopt}}));
    AppModel& m = start();
    ASSERT_FALSE(m.address());

    // Cancelled: nothing changes.
    prompt.passphrases.push_back(std::nullopt);
    const auto error = thrownBy<VaultError>(m.openWallet());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              "The passphrase was cancelled or didn't match, so nothing was signed.");
    EXPECT_FALSE(m.address());
    EXPECT_FALSE(openSettings()->contains(QStringLiteral("address")));

    // The same model is asked again, which also shows that a cancelled attempt doesn't stand in
    // the way of the next one.
    prompt.passphrases.push_back(passphrase);
    resultOf(m.openWallet());

    EXPECT_EQ(prompt.reasonsAsked.back(), "open the wallet on this computer");
    EXPECT_EQ(m.address(), address);
    EXPECT_EQ(stored(QStringLiteral("address")).toString(), address);
    ASSERT_EQ(m.outgoing().size(), 1u);
    EXPECT_EQ(m.outgoing()[0].txid, QString(64, u'5'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return count("/api/info") > 0; }, test::patienceMs));

    // With the wallet shown, opening asks nothing.
    const std::size_t asked = prompt.reasonsAsked.size();
    // No passphrase is queued for this call, and the count taken before it shows that the prompt
    // wasn't asked.
    resultOf(m.openWallet());
    EXPECT_EQ(prompt.reasonsAsked.size(), asked);
}

TEST_F(Lifecycle, RemovingTheWalletAsksForThePassphraseAndForgetsItsState) {
    AppModel& m = startWithWallet();
    const std::optional<BridgeInfo> held = m.info();
    prompt.passphrases.push_back(passphrase);

    resultOf(m.removeWallet());

    // Comparing the whole list checks the wording and also that a removal asks exactly once.
    EXPECT_EQ(prompt.reasonsAsked, std::vector<QString>{"remove the wallet from this computer"});
    EXPECT_FALSE(QFile::exists(walletKeyURL()));
    EXPECT_FALSE(QFile::exists(enclaveKeyURL()));
    EXPECT_FALSE(openSettings()->contains(QStringLiteral("address")));
    EXPECT_FALSE(m.address());
    EXPECT_FALSE(m.vm());
    EXPECT_FALSE(m.ltc());
    EXPECT_TRUE(m.deposits().empty());
    EXPECT_TRUE(m.outgoing().empty());
    EXPECT_TRUE(m.withdrawals().empty());
    EXPECT_FALSE(m.knownDepositStatus());
    // The terms belong to the bridge and not to the wallet, so they outlive the removal.
    EXPECT_TRUE(m.info().has_value());
    // The lists stay stored under the old address.
    EXPECT_EQ(storedList(settingsTable.outgoing.prefix).size(), 1u);
}

TEST_F(Lifecycle, ACancelledRemovalLeavesTheWallet) {
    // The files, the lists and the setting are all looked at after the cancel, so a removal that
    // deleted something before asking would show.
    AppModel& m = startWithWallet();
    prompt.passphrases.push_back(std::nullopt);
    const auto error = thrownBy<VaultError>(m.removeWallet());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              "The passphrase was cancelled or didn't match, so nothing was signed.");
    EXPECT_TRUE(QFile::exists(walletKeyURL()));
    EXPECT_EQ(m.address(), address);
    EXPECT_EQ(m.outgoing().size(), 1u);
    EXPECT_EQ(stored(QStringLiteral("address")).toString(), address);
}

// Removal deletes the key file with the file system's verdict: while the file stays, so does
// the wallet.
TEST_F(Lifecycle, AKeyFileThatCannotBeDeletedKeepsTheWalletShown) {
    AppModel& m = startWithWallet();
    // The folder takes the file's place at the moment the prompt asks. Removal thus begins with a
    // real key file and meets the obstacle when it comes to delete it.
    hookedPrompt.onAsk = [] { blockDeletion(walletKeyURL()); };
    prompt.passphrases.push_back(passphrase);

    const auto error = thrownBy<VaultError>(m.removeWallet());
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().startsWith("Couldn't delete the wallet key: "))
        << text(error->message());
    EXPECT_EQ(m.address(), address);
    EXPECT_EQ(stored(QStringLiteral("address")).toString(), address);
    EXPECT_EQ(m.outgoing().size(), 1u);
    EXPECT_TRUE(m.knownDepositStatus());
    // The key file is deleted first, and a failure there stops the removal before the second file
    // is touched.
    EXPECT_TRUE(QFile::exists(enclaveKeyURL()));
    unblock(walletKeyURL());
}

TEST_F(Lifecycle, AWalletWhoseKeyFileIsGoneIsForgottenThoughItsVaultFileStays) {
    AppModel& m = startWithWallet();
    // Here the second deletion fails. By then the key file is gone and the wallet can't be kept,
    // so the error is reported and the wallet is forgotten all the same.
    hookedPrompt.onAsk = [] { blockDeletion(enclaveKeyURL()); };
    prompt.passphrases.push_back(passphrase);

    const auto error = thrownBy<VaultError>(m.removeWallet());
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().startsWith("Couldn't delete the wallet's protected key store: "))
        << text(error->message());
    EXPECT_FALSE(QFile::exists(walletKeyURL()));
    EXPECT_FALSE(m.address());
    EXPECT_FALSE(openSettings()->contains(QStringLiteral("address")));
    unblock(enclaveKeyURL());
}

TEST_F(Lifecycle, AnotherServerIsStoredUsedAndAskedAfresh) {
    AppModel& m = startWithWallet();
    ModelAccess(m).setStatus(BridgeStatus{});
    ModelAccess(m).setConnectionError(QStringLiteral("Can't reach the bridge: gone"));
    HttpsTestServer other;
    // Scripted before the change, because setServer's own task asks the new server for its terms.
    other.answer("/api/info", ok(info));

    resultOf(m.setServer(other.url()));

    EXPECT_EQ(m.server(), other.url());
    EXPECT_EQ(stored(QStringLiteral("server")).toString(), other.url().toString());
    // The client has to move together with the stored setting, or later requests would still go to
    // the old bridge.
    EXPECT_EQ(m.api().base(), other.url());
    EXPECT_FALSE(m.vm());
    EXPECT_FALSE(m.ltc());
    // Another bridge's deposits must not each be told as just credited.
    EXPECT_FALSE(m.knownDepositStatus());
    // Deposits and payments belong to the address, so they stay, while the balances read from the
    // old bridge are dropped.
    EXPECT_EQ(m.deposits().size(), 1u);
    EXPECT_EQ(m.outgoing().size(), 1u);
    ASSERT_FALSE(other.requests().empty());
    EXPECT_EQ(other.requests()[0].path, "/api/info");
    EXPECT_TRUE(m.info().has_value());
    // The model goes before the server it was moved to.
    endModel();
}

TEST_F(Lifecycle, TheSameServerAgainNotifiesNoReaderButIsAskedAfresh) {
    AppModel& m = startWithWallet();
    // The spies are made after the start, so signals sent while the model was being set up aren't
    // counted.
    QSignalSpy serverChanges(&m, &AppModel::serverChanged);
    QSignalSpy infoChanges(&m, &AppModel::infoChanged);
    const std::size_t asked = count("/api/info");

    resultOf(m.setServer(bridge.url()));

    EXPECT_EQ(serverChanges.count(), 0);
    // At least one, since the terms may notify both when they are dropped and when they are read
    // again.
    EXPECT_GE(infoChanges.count(), 1);
    EXPECT_EQ(count("/api/info"), asked + 1);
    EXPECT_FALSE(m.vm());
}

TEST_F(Lifecycle, APreparationAcrossAServerChangeEndsWithoutAReview) {
    FundingTransaction funding = fund(Network::litecoin, {100'000'000});
    ScriptedAnswer slow = ok({{"hex", text(funding.hex)}});
    // The bridge takes the request but withholds this answer until release, which stops the
    // preparation halfway.
    slow.held = true;
    bridge.answer(rawTxPath(Network::litecoin, funding.txid), slow);
    AppModel& m = startWithCoins(funding.coins);
    HttpsTestServer other;
    // The server changes while the preparation waits for its answer.
    QTimer change;
    QObject::connect(&change, &QTimer::timeout, [&] {
        // Nothing held yet means that the preparation hasn't asked for the transaction, so the
        // timer tries again 10 ms later.
        if (bridge.heldCount() == 0) return;
        change.stop();
        // The change has to come before the release. The other way round, the preparation could
        // finish while the model is still on the old server.
        m.setServer(other.url());
        bridge.release();
    });
    // Started before the preparation, as the timer can fire only while the wait below runs the
    // event loop.
    change.start(10);

    const auto error = thrownBy<CoreError>(
        m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.5")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              "The bridge or the wallet changed meanwhile, so nothing was done. Try again.");
    EXPECT_FALSE(m.review());
    // The model goes before the server it was moved to, while it may still shake hands with it.
    endModel();
}

}  // namespace
}  // namespace kesto::test
