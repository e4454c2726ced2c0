/*
 * Takes reviewed payments through confirmation and checks what remains after each ending tested
 * here. A test puts a payment under review with a prepare call, queues passphrases and scripts the
 * bridge's answer, then runs confirm and compares the prompts asked, the requests sent, the
 * model's lists and the lists in the settings file. Confirm writes its records before it
 * broadcasts, so the endings differ in whether those records stay. A first broadcast refused with
 * status 400, or a connection that never opened, removes them and frees the coins. A lost,
 * unreadable or 5xx answer keeps them and blocks another signing of the same payment.
 */
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "model/payment_refusals.h"
#include "services/bridge/api.h"
#include "support/patience.h"
#include "support/payment_test.h"

namespace kesto::test {
namespace {

// Expected when signing yields a transaction other than the reviewed one, as after a change of the
// fee rate.
const QString mismatch =
    QStringLiteral("The signed transaction didn't match what you reviewed, so it wasn't sent.");
// A wrong passphrase and a cancelled prompt share this sentence, so one expectation serves both.
const QString refusedPassphrase =
    QStringLiteral("The passphrase was cancelled or didn't match, so nothing was signed.");

// Counts the writes of the settings file as the kernel reports them: each finished version
// renamed onto it. The renames' other halves are watched as well, since the kernel folds
// identical events that follow each other into one.
class SettingsWrites {
  public:
    // Watches the folder, not the file: an inotify watch stays with the inode, and a rename onto
    // the name puts another inode there. The folder must exist by now, or adding the watch fails.
    SettingsWrites() {
        const QFileInfo file(openSettings()->fileName());
        name_ = QFile::encodeName(file.fileName()).toStdString();
        EXPECT_GE(descriptor_, 0);
        // IN_MOVE asks for both halves of a rename. Two writes then queue as from, to, from, to;
        // with the second half alone they could merge into one event and be counted as 1.
        EXPECT_GE(inotify_add_watch(descriptor_, QFile::encodeName(file.absolutePath()).constData(),
                                    IN_MOVE),
                  0);
    }
    // Closing the descriptor also drops the watch. Copying is deleted below because two copies
    // would close the same descriptor.
    ~SettingsWrites() { ::close(descriptor_); }
    SettingsWrites(const SettingsWrites&) = delete;
    SettingsWrites& operator=(const SettingsWrites&) = delete;

    // The writes since the last call.
    int taken() const {
        // Aligned for the cast to inotify_event below. A read into a buffer too small for the next
        // event fails, and 4096 bytes hold several events even with the longest file names.
        alignas(inotify_event) char events[4096];
        int writes = 0;
        for (;;) {
            const ssize_t length = ::read(descriptor_, events, sizeof events);
            // The descriptor doesn't block, so an empty queue makes read return -1 and ends the
            // loop. Only events already queued are counted: the caller must know that the write
            // has happened before it asks.
            if (length <= 0) return writes;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                // The first half of a rename carries the temporary name and is passed over here.
                // The kernel pads the name with null bytes, so it is compared as a C string rather
                // than over the whole `len`.
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && name_ == event->name) ++writes;
                // Events vary in size: `len` is the length of the name with its padding, and is 0
                // for an event without a name.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

  private:
    // Opened before the constructor's body runs, which adds the watch to it. Without IN_NONBLOCK,
    // taken() would hang once it had drained the queue.
    int descriptor_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::string name_;
};

class Confirmation : public PaymentTest {
  protected:
    // A Litecoin send of 0.5 LTC from one coin of 1 LTC, under review.
    PendingPayment reviewedSend() {
        // The coin is kept in the fixture because the tests later compare it with what the payment
        // spends or frees.
        coin = fund(Network::litecoin, {100'000'000});
        AppModel& m = startWithCoins(coin.coins);
        resultOf(m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.5")));
        // Returned by value, so a test keeps this payment even when a later prepare call replaces
        // the model's review.
        return *m.review();
    }

    // A withdrawal of 0.5 LTC from one KESTO coin of 1 LTC, under review.
    PendingPayment reviewedWithdrawal() {
        coin = fund(Network::kesto, {100'000'000});
        // The Litecoin coins come first and are empty here; the KESTO coins are the second
        // argument.
        AppModel& m = startWithCoins({}, coin.coins);
        resultOf(m.payments().prepareWithdraw(payee, QStringLiteral("0.5")));
        return *m.review();
    }

    // Confirm compares the reported txid with the one it signed, so a test of a successful payment
    // must pass the txid of the expected transaction.
    void answerBroadcast(Network network, const QString& txid) {
        bridge.answer(broadcastPath(network), ok({{"txid", text(txid)}}));
    }

    // The path follows the network whose coins are spent. A withdrawal spends KESTO coins and goes
    // to /api/tx, though it pays out on Litecoin; a move to KESTO spends Litecoin coins and goes
    // to /api/ltc/tx.
    static std::string broadcastPath(Network network) {
        return network == Network::kesto ? "/api/tx" : "/api/ltc/tx";
    }

    // Whether a refresh pass began within `within` milliseconds of the broadcast.
    bool refreshedSoon(int within = test::patienceMs) {
        // Returns as soon as a status request is seen. A test that expects none waits out the
        // whole time, so it passes a short one.
        return QTest::qWaitFor([&] { return count("/api/status") > 0; }, within);
    }

    // The funding transactions of the fixture have a single output, number 0. Records name a spent
    // coin as its txid and output number.
    QString spentCoin() const { return coin.txid + QStringLiteral(":0"); }

    // Set by the review helpers above, and by the tests that build their payment themselves.
    FundingTransaction coin;
};

TEST_F(Confirmation, ASendIsSignedRecordedBroadcastAndRefreshedSoonAfter) {
    const PendingPayment payment = reviewedSend();
    // Signing the same payment twice gives the same bytes, so the expected transaction can be made
    // beforehand. It has to be, since the scripted answer must name its txid.
    const SignedTransaction expected = signedAs(payment, 3);
    answerBroadcast(Network::litecoin, expected.txid);
    prompt.passphrases.push_back(passphrase);

    EXPECT_EQ(resultOf(model->payments().confirm(payment)), expected.txid);

    EXPECT_EQ(prompt.reasonsAsked, std::vector<QString>{"send 0.5 LTC on Litecoin"});
    const std::vector<RecordedRequest> broadcasts = requestsTo("/api/ltc/tx");
    ASSERT_EQ(broadcasts.size(), 1u);
    EXPECT_EQ(json::parse(broadcasts[0].body), json({{"hex", text(expected.hex)}}));
    // The coin of 100,000,000 litoshis less the 50,000,000 sent and the fee leaves the change:
    // 50,000,000 - fee. The time can be compared exactly because the test's clock stands still
    // until it is advanced.
    const Outgoing record{expected.txid, Network::litecoin,    PaymentKind::send,
                          payee,         Litoshis(50'000'000), Litoshis(50'000'000 - expected.fee),
                          {spentCoin()}, clock.now()};
    EXPECT_EQ(model->outgoing(), std::vector<Outgoing>{record});
    const json stored = storedList(settingsTable.outgoing.prefix);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["txid"], text(expected.txid));
    EXPECT_TRUE(model->withdrawals().empty());
    // A successful confirm doesn't clear the review.
    EXPECT_EQ(model->review(), payment);
    EXPECT_TRUE(refreshedSoon());
}

TEST_F(Confirmation, AWithdrawalIsRecordedAsOneBesideItsPayment) {
    const PendingPayment payment = reviewedWithdrawal();
    const SignedTransaction expected = signedAs(payment, 0);
    answerBroadcast(Network::kesto, expected.txid);
    prompt.passphrases.push_back(passphrase);

    EXPECT_EQ(resultOf(model->payments().confirm(payment)), expected.txid);

    EXPECT_EQ(prompt.reasonsAsked, std::vector<QString>{"withdraw 0.5 LTC to Litecoin"});
    ASSERT_EQ(model->outgoing().size(), 1u);
    const Outgoing& outgoing = model->outgoing()[0];
    EXPECT_EQ(outgoing.txid, expected.txid);
    EXPECT_EQ(rawText(outgoing.network), "kesto");
    EXPECT_EQ(rawText(outgoing.kind), "withdraw");
    EXPECT_EQ(outgoing.to, payee);
    EXPECT_EQ(outgoing.amount.count(), 50'000'000u);
    EXPECT_EQ(outgoing.change.count(), 50'000'000u - expected.fee);
    // The amount is kept as text in litoshis: 0.5 LTC is "50000000". Both records carry the txid
    // of the one KESTO transaction, and the last three fields are still empty when it has just
    // been sent.
    const Withdrawal withdrawal{expected.txid,
                                payee,
                                QStringLiteral("50000000"),
                                clock.now(),
                                QStringLiteral("sending"),
                                std::nullopt,
                                std::nullopt,
                                std::nullopt};
    EXPECT_EQ(model->withdrawals(), std::vector<Withdrawal>{withdrawal});
    EXPECT_EQ(storedList(settingsTable.withdrawals.prefix).size(), 1u);
    // Two records, but a single broadcast.
    EXPECT_EQ(requestsTo("/api/tx").size(), 1u);
}

TEST_F(Confirmation, AMoveToKestoIsRecordedAsAMoveToTheDepositAddress) {
    coin = fund(Network::litecoin, {100'000'000});
    AppModel& m = startWithCoins(coin.coins);
    // The bridge answers with the address that the wallet's own code derives from the same address
    // and signers, so the record's recipient can be checked against it.
    const QString derived = WalletCore::depositAddress(address, 2, signers);
    bridge.answer("/api/deposit-address", ok({{"depositAddress", text(derived)}}));
    resultOf(m.payments().prepareMoveIn(QStringLiteral("0.5")));
    const SignedTransaction expected = signedAs(*m.review(), 3);
    answerBroadcast(Network::litecoin, expected.txid);
    prompt.passphrases.push_back(passphrase);

    resultOf(m.payments().confirm(*m.review()));

    EXPECT_EQ(prompt.reasonsAsked, std::vector<QString>{"move 0.5 LTC to KESTO"});
    ASSERT_EQ(m.outgoing().size(), 1u);
    EXPECT_EQ(rawText(m.outgoing()[0].kind), "move");
    EXPECT_EQ(rawText(m.outgoing()[0].network), "litecoin");
    EXPECT_EQ(m.outgoing()[0].to, derived);
    // Only the payment's record is made: a move brings coins to KESTO, so it has no entry among
    // the withdrawals.
    EXPECT_TRUE(m.withdrawals().empty());
}

TEST_F(Confirmation, AWrongOrCancelledPassphraseSignsNothing) {
    const PendingPayment payment = reviewedWithdrawal();
    prompt.passphrases.push_back("not the passphrase");
    prompt.passphrases.push_back(std::nullopt);
    // The first attempt takes the wrong passphrase from the queue, the second takes the empty one,
    // which stands for a cancelled prompt. The same payment can be confirmed again after either.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto error = thrownBy<VaultError>(model->payments().confirm(payment));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), refusedPassphrase);
    }
    EXPECT_TRUE(model->outgoing().empty());
    EXPECT_TRUE(model->withdrawals().empty());
    // Null means that the list was never written. After a record was made and then removed, the
    // tests below find an empty array instead, so this also shows that nothing was written in
    // between.
    EXPECT_EQ(storedList(settingsTable.outgoing.prefix), nullptr);
    EXPECT_EQ(storedList(settingsTable.withdrawals.prefix), nullptr);
    EXPECT_TRUE(requestsTo("/api/tx").empty());
}

// The settings file names another key's address, as an edited or restored one may: the payment
// was planned from that address's coins. Signing refuses, and the key's own address replaces it
// in the model and the file; the vault's files stay as they were.
TEST_F(Confirmation, AStoredAddressOfAnotherKeySignsNothingAndGivesWayToTheKeys) {
    const QString other = WalletCore::keyInfo(WalletCore::newKey());
    // The coin pays the other address, so the plan fits the stored address and the refusal can
    // come only from comparing that address with the key's.
    coin = fundingTransaction(scriptOf(other), {100'000'000}, 99, 1);
    bridge.answer(rawTxPath(Network::litecoin, coin.txid), ok({{"hex", text(coin.hex)}}));
    holdKey();
    // Stored before the model starts, because the model takes its address from the settings file
    // then.
    store(QStringLiteral("address"), other);
    scriptInfo();
    AppModel& m = start();
    ASSERT_EQ(m.address(), other);
    // Terms and coins are set by hand, since the coins have to belong to the other address.
    ModelAccess(m).setInfo(BridgeInfo::fromJson(toQt(info)));
    ModelAccess(m).setLtc(
        AddressView{other, Litoshis(100'000'000), QStringLiteral("0"), coin.coins, {}});
    resultOf(m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.5")));
    const PendingPayment payment = *m.review();
    answerBroadcast(Network::litecoin, numberedTxid(1));
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Read after the set-up and before confirm, so that the comparison below covers what confirm
    // does.
    const QByteArray wallet = bytesOf(walletKeyURL());
    const QByteArray enclave = bytesOf(enclaveKeyURL());
    // This is the right passphrase: the refusal is about the address, not about unlocking.
    prompt.passphrases.push_back(passphrase);

    const auto error = thrownBy<VaultError>(m.payments().confirm(payment));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              "The address stored for this wallet isn't its key's, so the key wasn't used. The "
              "wallet now shows the key's own address.");
    EXPECT_TRUE(requestsTo("/api/ltc/tx").empty());
    EXPECT_TRUE(m.outgoing().empty());
    EXPECT_EQ(m.address(), address);
    EXPECT_EQ(stored(QStringLiteral("address")).toString(), address);
    EXPECT_EQ(storedList(settingsTable.outgoing.prefix), nullptr);
    // The lists are stored under the prefix followed by an address. Neither the key's own address
    // nor the replaced one may have gained a list.
    EXPECT_FALSE(openSettings()->contains(settingsTable.outgoing.prefix + other));
    EXPECT_EQ(bytesOf(walletKeyURL()), wallet);
    EXPECT_EQ(bytesOf(enclaveKeyURL()), enclave);

    // From then on the key and the address agree: the next unlock gives the key.
    prompt.passphrases.push_back(passphrase);
    EXPECT_EQ(resultOf(m.unlockKey(QStringLiteral("check"))).view(), key.view());
}

// A send is signed at the rate the model holds when it is confirmed. The new rate gives another
// transaction than the reviewed one, and the difference is found before anything is recorded or
// sent. A sweep keeps the rate of its review instead, as a test further down shows.
TEST_F(Confirmation, AFeeRateChangedSinceTheReviewSendsNothing) {
    const PendingPayment payment = reviewedSend();
    json terms = info;
    terms["ltcFeeRate"] = 6;
    ModelAccess(*model).setInfo(BridgeInfo::fromJson(toQt(terms)));
    prompt.passphrases.push_back(passphrase);
    const auto error = thrownBy<CoreError>(model->payments().confirm(payment));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), mismatch);
    EXPECT_FALSE(error->code());
    EXPECT_TRUE(model->outgoing().empty());
    EXPECT_TRUE(requestsTo("/api/ltc/tx").empty());
}

TEST_F(Confirmation, ABroadcastTheBridgeRefusesFreesItsCoins) {
    const PendingPayment payment = reviewedWithdrawal();
    bridge.answer("/api/tx", refused(400, "bad-txns-inputs-missingorspent"));
    prompt.passphrases.push_back(passphrase);

    const auto error = thrownBy<APIError>(model->payments().confirm(payment));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 400);
    EXPECT_EQ(error->message(), "bad-txns-inputs-missingorspent");
    EXPECT_TRUE(model->outgoing().empty());
    EXPECT_TRUE(model->withdrawals().empty());
    // Empty arrays, not null: both records were written before the broadcast and taken out after
    // the refusal.
    EXPECT_EQ(storedList(settingsTable.outgoing.prefix), json::array());
    EXPECT_EQ(storedList(settingsTable.withdrawals.prefix), json::array());

    // The wallet has this one coin, so a second withdrawal can be prepared only if the refusal has
    // released it.
    resultOf(model->payments().prepareWithdraw(payee, QStringLiteral("0.5")));
    EXPECT_EQ(model->review()->utxos, coin.coins);
}

// A program ended between a withdrawal's record and its payment's kept the withdrawal alone,
// in progress for ever. Both go in one write, and so do their removals after a refusal.
TEST_F(Confirmation, AWithdrawalsTwoRecordsAreWrittenAndRemovedInOneWrite) {
    const PendingPayment payment = reviewedWithdrawal();
    const SignedTransaction expected = signedAs(payment, 0);
    ScriptedAnswer refusal = refused(400, "bad-txns-inputs-missingorspent");
    // Holding the answer stops confirm between writing the records and removing them, so the file
    // can be read at that point.
    refusal.held = true;
    bridge.answer("/api/tx", refusal);
    prompt.passphrases.push_back(passphrase);
    // Made after the review and before confirm, so writes of the set-up aren't counted.
    const SettingsWrites writes;

    // Not awaited yet: the wait below turns the event loop, which carries the task on until the
    // bridge holds its request.
    QCoro::Task<QString> confirmed = model->payments().confirm(payment);
    // Once the request has arrived, the records must be in the file, since they are written before
    // the broadcast. That is what makes the count below reliable.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.heldCount() == 1; }, test::patienceMs));
    EXPECT_EQ(writes.taken(), 1);
    const json withdrawals = storedList(settingsTable.withdrawals.prefix);
    const json outgoing = storedList(settingsTable.outgoing.prefix);
    ASSERT_EQ(withdrawals.size(), 1u);
    ASSERT_EQ(outgoing.size(), 1u);
    EXPECT_EQ(withdrawals[0]["txid"], text(expected.txid));
    EXPECT_EQ(outgoing[0]["txid"], text(expected.txid));

    bridge.release();
    // The task is moved in because it can't be copied. This waits for its end, and so for the
    // removal of the records.
    EXPECT_TRUE(thrownBy<APIError>(std::move(confirmed)));
    // Counts since the last call, so this 1 is the removal of both records alone.
    EXPECT_EQ(writes.taken(), 1);
    EXPECT_EQ(storedList(settingsTable.withdrawals.prefix), json::array());
    EXPECT_EQ(storedList(settingsTable.outgoing.prefix), json::array());
}

TEST_F(Confirmation, ABroadcastWhoseAnswerIsLostKeepsItsRecordsAndItsCoins) {
    const PendingPayment payment = reviewedWithdrawal();
    // The answer comes after 1 s and the timeout is 200 ms, so its txid is never compared with
    // anything.
    ScriptedAnswer late = ok({{"txid", "irrelevant"}});
    late.delay = 1s;
    bridge.answer("/api/tx", late);
    model->api().setTimeout(200ms);
    prompt.passphrases.push_back(passphrase);

    // Its outcome is unknown, and the sentence says what becomes of it.
    const auto error = thrownBy<BroadcastOutcomeUnknown>(model->payments().confirm(payment));
    ASSERT_TRUE(error);
    // Status 0 stands for no HTTP answer at all, unlike the 400 of a refusal.
    EXPECT_EQ(error->status(), 0);
    EXPECT_EQ(error->message(),
              "Can't reach the bridge: the request timed out. It may have gone out: its coins "
              "stay held until the bridge shows it, or for an hour.");
    ASSERT_EQ(model->outgoing().size(), 1u);
    EXPECT_EQ(model->outgoing()[0].spent, std::vector<QString>{spentCoin()});
    EXPECT_EQ(model->withdrawals().size(), 1u);
    EXPECT_EQ(storedList(settingsTable.outgoing.prefix).size(), 1u);

    // Its coin stays out of the next payment.
    const auto next =
        thrownBy<CoreError>(model->payments().prepareWithdraw(payee, QStringLiteral("0.5")));
    EXPECT_TRUE(next);
    // One request in all means that the refused prepare didn't fetch the coin's transaction again:
    // it stopped at the held coin.
    EXPECT_TRUE(requestsTo(rawTxPath(Network::kesto, coin.txid)).size() == 1u);
}

// Signed with the bridge gone, a payment was said to have maybe gone out, and its coins were
// held for an hour. A connection that never opened proves that nothing left: the coins are
// free at once and both records go, as after the bridge's refusal, and it may be signed again.
TEST_F(Confirmation, ABroadcastWhoseConnectionIsRefusedFreesItsCoinsAtOnce) {
    const PendingPayment payment = reviewedWithdrawal();
    // Stopped after the review, which needs the bridge, so that confirm is the first to meet the
    // refused connection.
    bridge.stop();
    prompt.passphrases.push_back(passphrase);

    const auto error = thrownBy<BroadcastNotSent>(model->payments().confirm(payment));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              "Can't reach the bridge: Connection refused. It wasn't sent, so its coins are free "
              "again.");
    EXPECT_TRUE(model->outgoing().empty());
    EXPECT_TRUE(model->withdrawals().empty());
    EXPECT_EQ(storedList(settingsTable.outgoing.prefix), json::array());
    EXPECT_EQ(storedList(settingsTable.withdrawals.prefix), json::array());
    // This is what lets the same payment be confirmed again below. Were its outcome taken as
    // unknown, confirm would refuse it before asking for the passphrase.
    EXPECT_FALSE(model->payments().outcomeUnknown(payment));

    prompt.passphrases.push_back(passphrase);
    EXPECT_TRUE(thrownBy<BroadcastNotSent>(model->payments().confirm(payment)));
    // Two prompts show that the second attempt got as far as signing instead of being turned away.
    EXPECT_EQ(prompt.reasonsAsked.size(), 2u);
    // The bridge is still stopped, so this review is made from what the model already holds.
    resultOf(model->payments().prepareWithdraw(payee, QStringLiteral("0.5")));
    EXPECT_EQ(model->review()->utxos, coin.coins);
}

// An answer that can't be read may come from a bridge that sent the transaction on.
TEST_F(Confirmation, ABroadcastAnsweredUnreadablyKeepsItsRecordsAndSaysItMayHaveGoneOut) {
    const PendingPayment payment = reviewedWithdrawal();
    // Status 200 alone doesn't settle the outcome: the txid must be text, and here it is a number.
    bridge.answer("/api/tx", ScriptedAnswer::json(200, R"({"txid":5})"));
    prompt.passphrases.push_back(passphrase);

    const auto error = thrownBy<BroadcastOutcomeUnknown>(model->payments().confirm(payment));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              "\"txid\" holds a number where text is expected. It may have gone out: its coins "
              "stay held until the bridge shows it, or for an hour.");
    EXPECT_EQ(model->outgoing().size(), 1u);
    EXPECT_EQ(model->withdrawals().size(), 1u);
}

// The lost answer's transaction went through; signed again from a second review of the same
// withdrawal, made before the first was signed, it is the same transaction, and the bridge
// refuses it as one it has. Its records stay, and so its coins stay reserved.
TEST_F(Confirmation, ASecondTryThatTheBridgeRefusesKeepsTheRecordsOfTheFirst) {
    const PendingPayment payment = reviewedWithdrawal();
    // Prepared before the first is signed, because afterwards the only coin is held and a prepare
    // is refused, as the end of this test shows.
    resultOf(model->payments().prepareWithdraw(payee, QStringLiteral("0.5")));
    const PendingPayment secondReview = *model->review();
    const SignedTransaction expected = signedAs(payment, 0);
    ScriptedAnswer late = ok({{"txid", text(expected.txid)}});
    late.delay = 1s;
    bridge.answer("/api/tx", late);
    model->api().setTimeout(200ms);
    prompt.passphrases.push_back(passphrase);
    // The timeout ends in BroadcastOutcomeUnknown, which can be caught as an APIError too.
    EXPECT_TRUE(thrownBy<APIError>(model->payments().confirm(payment)));
    const std::vector<Outgoing> firstOutgoing = model->outgoing();

    bridge.answer("/api/tx", refused(400, "transaction already in block chain"));
    model->api().setTimeout(API::defaultTimeout);
    clock.advance(30s);
    prompt.passphrases.push_back(passphrase);
    // The first payment is blocked as unknown, but the block belongs to that review and not to its
    // transaction. The second review therefore still reaches the bridge.
    const auto error = thrownBy<APIError>(model->payments().confirm(secondReview));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 400);

    const std::vector<RecordedRequest> broadcasts = requestsTo("/api/tx");
    ASSERT_EQ(broadcasts.size(), 2u);
    // Equal bodies mean the same transaction and so the same txid. Removing the records by txid
    // after this 400 would take away those of the first try, whose coins may be spent.
    EXPECT_EQ(broadcasts[0].body, broadcasts[1].body);
    ASSERT_EQ(model->outgoing().size(), 1u);
    EXPECT_EQ(model->outgoing()[0].txid, expected.txid);
    // The txid and the coins are compared rather than the whole record, since the clock has moved
    // by 30 s between the two tries.
    EXPECT_EQ(model->outgoing()[0].spent, firstOutgoing[0].spent);
    ASSERT_EQ(model->withdrawals().size(), 1u);
    EXPECT_EQ(model->withdrawals()[0].txid, expected.txid);
    EXPECT_EQ(storedList(settingsTable.outgoing.prefix).size(), 1u);
    EXPECT_EQ(storedList(settingsTable.withdrawals.prefix).size(), 1u);
    // The coin is still held: 30 s is well within the hour for which it is kept.
    EXPECT_TRUE(
        thrownBy<CoreError>(model->payments().prepareWithdraw(payee, QStringLiteral("0.5"))));
}

// Only the review sheet kept a payment that may have gone out from being signed again, so any
// other way to confirm signed it. The model refuses it with the sentence its broadcast gave,
// before the passphrase is asked. A refusal by the bridge leaves it signable.
TEST_F(Confirmation, APaymentThatMayHaveGoneOutIsNeverSignedAgain) {
    const PendingPayment payment = reviewedSend();
    bridge.answer("/api/ltc/tx", refused(400, "min relay fee not met"));
    prompt.passphrases.push_back(passphrase);
    EXPECT_TRUE(thrownBy<APIError>(model->payments().confirm(payment)));
    EXPECT_FALSE(model->payments().outcomeUnknown(payment));

    // A 500 differs from the 400 above: the bridge may have passed the transaction on before it
    // failed, so the outcome counts as unknown.
    bridge.answer("/api/ltc/tx", refused(500, "the node didn't answer"));
    prompt.passphrases.push_back(passphrase);
    const auto unknown = thrownBy<BroadcastOutcomeUnknown>(model->payments().confirm(payment));
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(model->payments().outcomeUnknown(payment));

    // An accepting answer and a passphrase are ready, so nothing but the model's own refusal can
    // stop the third attempt.
    answerBroadcast(Network::litecoin, signedAs(payment, 3).txid);
    prompt.passphrases.push_back(passphrase);
    const auto again = thrownBy<SigningRefused>(model->payments().confirm(payment));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->message(),
              "the node didn't answer. It may have gone out: its coins stay held until the "
              "bridge shows it, or for an hour.");
    // Three confirms, but two prompts and two broadcasts: the third ended before the prompt and
    // left its passphrase unused.
    EXPECT_EQ(prompt.reasonsAsked.size(), 2u);
    EXPECT_EQ(requestsTo("/api/ltc/tx").size(), 2u);
    EXPECT_EQ(model->outgoing().size(), 1u);
}

// Only the review sheet refused a move or a withdrawal under a bridge fee that can't be used, so
// any other way to confirm signed it. The model refuses it before the passphrase is asked, and
// again once it was given: the terms may change while the prompt is open.
TEST_F(Confirmation, AWithdrawalUnderAFeeThatCantBeUsedIsNeitherSignedNorSent) {
    const PendingPayment payment = reviewedWithdrawal();
    const QString unreadable =
        QStringLiteral("The bridge's fee can't be read, so its terms can't be used.");
    const QString takesAll = QStringLiteral(
        "The bridge's fee is as much as the amount or more, so its terms can't be used.");
    // The reviewed withdrawal is 0.5 LTC. A negative fee counts as unreadable, and a fee of 0.5 is
    // the border case that would leave 0 to pay out. The last case changes the terms while the
    // prompt is open.
    const struct {
        const char* payoutFee;
        bool whileAsked;
        QString sentence;
    } cases[] = {
        {"-0.0002", false, unreadable},
        {"0.5", false, takesAll},
        {"0.5", true, takesAll},
    };
    for (const auto& [payoutFee, whileAsked, sentence] : cases) {
        SCOPED_TRACE(testing::Message() << payoutFee << (whileAsked ? " while asked" : ""));
        json changed = info;
        changed["payoutFee"] = payoutFee;
        const BridgeInfo terms = BridgeInfo::fromJson(toQt(changed));
        prompt.reasonsAsked.clear();
        if (whileAsked) {
            // The terms are still usable when confirm starts here, so the first check passes and
            // the prompt opens. The hook then changes them, which leaves the refusal to the check
            // made after the passphrase.
            prompt.passphrases.push_back(passphrase);
            hookedPrompt.onAsk = [&] {
                // Cleared at once so that it acts on this prompt alone and not on the one at the
                // end of the test.
                hookedPrompt.onAsk = nullptr;
                ModelAccess(*model).setInfo(terms);
            };
        } else {
            ModelAccess(*model).setInfo(terms);
        }
        const auto error = thrownBy<SigningRefused>(model->payments().confirm(payment));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), sentence);
        EXPECT_EQ(model->payments().termsRefusal(payment), sentence);
        // The number of prompts tells which of the two checks refused: 0 for the one before the
        // passphrase, 1 for the one after it.
        EXPECT_EQ(prompt.reasonsAsked.size(), whileAsked ? 1u : 0u);
        // Usable terms go back in before the next case. Otherwise the case that changes them
        // during the prompt would be refused before any prompt opened.
        ModelAccess(*model).setInfo(BridgeInfo::fromJson(toQt(info)));
    }
    EXPECT_TRUE(model->outgoing().empty());
    EXPECT_TRUE(model->withdrawals().empty());
    EXPECT_TRUE(requestsTo("/api/tx").empty());

    // Under usable terms it is signed.
    EXPECT_FALSE(model->payments().termsRefusal(payment));
    const SignedTransaction expected = signedAs(payment, 0);
    answerBroadcast(Network::kesto, expected.txid);
    prompt.passphrases.push_back(passphrase);
    EXPECT_EQ(resultOf(model->payments().confirm(payment)), expected.txid);
}

TEST_F(Confirmation, AMoveUnderACreditFeeThatTakesItAllIsNotSigned) {
    coin = fund(Network::litecoin, {100'000'000});
    AppModel& m = startWithCoins(coin.coins);
    bridge.answer("/api/deposit-address",
                  ok({{"depositAddress", text(WalletCore::depositAddress(address, 2, signers))}}));
    resultOf(m.payments().prepareMoveIn(QStringLiteral("0.5")));
    // A move is checked against this fee, a withdrawal against payoutFee. At 0.5 it equals the
    // amount, so nothing would be credited. It is changed after the review, so that prepare still
    // sees usable terms.
    info["vmFee"] = "0.5";
    ModelAccess(m).setInfo(BridgeInfo::fromJson(toQt(info)));

    const auto error = thrownBy<SigningRefused>(m.payments().confirm(*m.review()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              "The bridge's fee is as much as the amount or more, so its terms can't be used.");
    EXPECT_TRUE(prompt.reasonsAsked.empty());
    EXPECT_TRUE(requestsTo("/api/ltc/tx").empty());
}

TEST_F(Confirmation, ABridgeThatReportsAnotherTransactionIsNotBelieved) {
    const PendingPayment payment = reviewedSend();
    const SignedTransaction expected = signedAs(payment, 3);
    // Has the length of a real txid, so the answer can be read and fails only in the comparison
    // with the signed one.
    const QString other(64, u'a');
    answerBroadcast(Network::litecoin, other);
    prompt.passphrases.push_back(passphrase);

    const auto error = thrownBy<CoreError>(model->payments().confirm(payment));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("The bridge reported transaction %1, but this "
                                               "wallet signed %2.")
                                    .arg(other, expected.txid));
    // The record stays, under the txid the wallet computed itself: the bridge did accept
    // something, so the payment may have gone out.
    ASSERT_EQ(model->outgoing().size(), 1u);
    EXPECT_EQ(model->outgoing()[0].txid, expected.txid);
    // A refresh follows a confirmed success only. The wait is cut to 500 ms because it has to run
    // its full length.
    EXPECT_FALSE(refreshedSoon(500));
}

TEST_F(Confirmation, ARecordedTransactionReplacesItsOldRecordAndComesFirst) {
    AppModel& m = start();
    const auto record = [](const QString& txid, quint64 amount) {
        return Outgoing{txid,
                        Network::kesto,
                        PaymentKind::send,
                        {},
                        Litoshis(amount),
                        Litoshis(),
                        {},
                        QDateTime::currentDateTimeUtc()};
    };
    const QString a(64, u'a');
    const QString b(64, u'b');
    EXPECT_TRUE(ModelAccess(m).recordOutgoing(record(a, 1)));
    EXPECT_TRUE(ModelAccess(m).recordOutgoing(record(b, 2)));
    // The list goes from [a 1] to [b 2, a 1] to [a 3, b 2]: the old record of `a` is dropped and
    // the new one is put in front, so a txid appears once.
    EXPECT_TRUE(ModelAccess(m).recordOutgoing(record(a, 3)));
    ASSERT_EQ(m.outgoing().size(), 2u);
    EXPECT_EQ(m.outgoing()[0].txid, a);
    EXPECT_EQ(m.outgoing()[0].amount, Litoshis(3));
    EXPECT_EQ(m.outgoing()[1].txid, b);
    ModelAccess(m).removeOutgoing(a);
    ASSERT_EQ(m.outgoing().size(), 1u);
    EXPECT_EQ(m.outgoing()[0].txid, b);
}

TEST_F(Confirmation, APaymentThatCannotBeRecordedIsNotSent) {
    const PendingPayment payment = reviewedSend();
    answerBroadcast(Network::litecoin, signedAs(payment, 3).txid);
    // The settings file can't be replaced while a folder stands in its place.
    const QString settingsFile = openSettings()->fileName();
    // Done after the review, since the model needs the settings file to start. A file can't be
    // renamed onto a folder, so writing the record fails.
    QFile::remove(settingsFile);
    ASSERT_TRUE(QDir().mkpath(settingsFile));
    prompt.passphrases.push_back(passphrase);

    const auto error = thrownBy<CoreError>(model->payments().confirm(payment));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              "The payment couldn't be written to the settings file, so it wasn't sent.");
    // The record that couldn't be written is gone from the model as well, so its coins aren't held
    // for a payment that wasn't sent.
    EXPECT_TRUE(model->outgoing().empty());
    EXPECT_TRUE(requestsTo("/api/ltc/tx").empty());
    // Removed so that the folder doesn't stay where the settings file belongs.
    QDir(settingsFile).removeRecursively();
}

TEST_F(Confirmation, AServerChangeWhileThePassphraseIsAskedSignsNothing) {
    const PendingPayment payment = reviewedSend();
    HttpsTestServer other;
    // The passphrase dialog turns the event loop while it is open: the settings screen may
    // change the server meanwhile.
    hookedPrompt.onAsk = [&] {
        hookedPrompt.onAsk = nullptr;
        model->setServer(other.url());
    };
    prompt.passphrases.push_back(passphrase);
    const auto error = thrownBy<CoreError>(model->payments().confirm(payment));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              "The bridge or the wallet changed meanwhile, so nothing was done. Try again.");
    EXPECT_TRUE(model->outgoing().empty());
    EXPECT_TRUE(requestsTo("/api/ltc/tx").empty());
    // The payment was reviewed against the first server's terms, so the broadcast must reach
    // neither server.
    for (const RecordedRequest& request : other.requests()) EXPECT_NE(request.path, "/api/ltc/tx");
    // The model goes before the server it was moved to, while it may still shake hands with it.
    endModel();
}

// A sweep signs with keys held in an open session rather than with the wallet's key. The session,
// its coins and their funding transaction come from the bases.
class SweepConfirmation : public WithSweepSession<PaymentTest> {};

TEST_F(SweepConfirmation, ASweepSignedWithTheFilesKeysIsRecordedAndItsSessionClosed) {
    AppModel& m = startWithCoins({});
    const PendingPayment sweep = resultOf(m.payments().prepareSweep(owner, coins));
    // Signing uses the rate of the review, whatever the bridge says now.
    json terms = info;
    terms["ltcFeeRate"] = 8;
    ModelAccess(m).setInfo(BridgeInfo::fromJson(toQt(terms)));
    // Built before confirm, while the session is open: a successful sweep closes it, and its keys
    // can't sign afterwards.
    const SignedTransaction expected = WalletCore::buildSweepSession(
        session.id, coins, {{funding.txid, funding.hex}}, address, 3, sweep.sweep->unsignedHex);
    bridge.answer("/api/ltc/tx", ok({{"txid", text(expected.txid)}}));
    prompt.passphrases.push_back(passphrase);

    EXPECT_EQ(resultOf(m.payments().confirm(sweep)), expected.txid);

    ASSERT_EQ(prompt.reasonsAsked.size(), 1u);
    EXPECT_EQ(prompt.reasonsAsked[0],
              QStringLiteral("move %1 LTC from the imported wallet into "
                             "this one")
                  .arg(formatDecimalAmount(ltcDecimal(sweep.litoshis.count()))));
    // A sweep moves everything to the wallet's own address, so its change is zero. It spends both
    // outputs of the funding transaction, and the record has to name both.
    const Outgoing record{
        expected.txid,
        Network::litecoin,
        PaymentKind::sweep,
        address,
        sweep.litoshis,
        Litoshis(),
        {funding.txid + QStringLiteral(":0"), funding.txid + QStringLiteral(":1")},
        clock.now()};
    EXPECT_EQ(m.outgoing(), std::vector<Outgoing>{record});
    EXPECT_FALSE(sessionOpen());
}

TEST_F(SweepConfirmation, AFailedSweepKeepsItsSessionOpen) {
    AppModel& m = startWithCoins({});
    const PendingPayment sweep = resultOf(m.payments().prepareSweep(owner, coins));
    bridge.answer("/api/ltc/tx", refused(400, "missing inputs"));
    prompt.passphrases.push_back(passphrase);
    EXPECT_TRUE(thrownBy<APIError>(m.payments().confirm(sweep)));
    EXPECT_TRUE(m.outgoing().empty());
    // The keys stay available because the refused sweep may be tried again. The second confirm
    // below does reach the prompt.
    EXPECT_TRUE(sessionOpen());

    // Cancelled: nothing is signed or sent.
    prompt.passphrases.push_back(std::nullopt);
    EXPECT_TRUE(thrownBy<VaultError>(m.payments().confirm(sweep)));
    // Still the single request of the refused attempt: the cancelled one added none.
    EXPECT_EQ(requestsTo("/api/ltc/tx").size(), 1u);
    EXPECT_TRUE(sessionOpen());
}

TEST_F(SweepConfirmation, ASweepThatMayHaveGoneOutIsNotSignedAgain) {
    AppModel& m = startWithCoins({});
    const PendingPayment sweep = resultOf(m.payments().prepareSweep(owner, coins));
    // A 502 leaves the outcome unknown, as a 500 does for a send, so the block on signing again
    // holds for sweeps too.
    bridge.answer("/api/ltc/tx", refused(502, "bad gateway"));
    prompt.passphrases.push_back(passphrase);
    EXPECT_TRUE(thrownBy<BroadcastOutcomeUnknown>(m.payments().confirm(sweep)));

    prompt.passphrases.push_back(passphrase);
    const auto again = thrownBy<SigningRefused>(m.payments().confirm(sweep));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->message().startsWith("bad gateway. It may have gone out"));
    EXPECT_EQ(prompt.reasonsAsked.size(), 1u);
    EXPECT_EQ(requestsTo("/api/ltc/tx").size(), 1u);
    EXPECT_EQ(m.outgoing().size(), 1u);
}

}  // namespace
}  // namespace kesto::test
