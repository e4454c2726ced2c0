/*
 * Runs real payments through the model and a local bridge, then asks the regtest Litecoin node
 * what was actually broadcast or mined. A typical test funds the wallet, prepares a payment,
 * confirms the review, mines a block on the chain concerned and refreshes, in that order, because
 * the model's balances and records are checked against mined state. The bridge and the client for
 * its node are shared by the suite, so tests compare against their own transactions or against a
 * state taken beforehand. A separate mainnet node is started briefly to produce a wallet file for
 * the sweep.
 */
#include <sys/prctl.h>

#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>

#include "local_bridge_process.h"
#include "services/bridge/api.h"
#include "services/litoshis.h"
#include "support/patience.h"
#include "support/payment_test.h"
#include "support/wallet_on_local_bridge.h"

// The payment roads end to end: the model against the local bridge, its two regtest nodes the
// judges of every transaction the wallet broadcasts. One bridge serves the whole suite; blocks
// are mined only when a test asks.
namespace kesto::test {
namespace {

using localbridge::LocalBridgeProcess;

// A free TCP port on 127.0.0.1.
quint16 freePort() {
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The probe closes its socket when it goes out of
    // scope, which leaves the port for the node to bind.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs `program` with `arguments` to its end. Returns its standard output, trimmed.
// Throws std::runtime_error with its standard error when it fails.
QString runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A program that can't be started also ends up here, since the wait then returns false. The
    // limit is 60 seconds; a crash and a non-zero exit code count as failures too.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error(program.toStdString() + " " + arguments.join(u' ').toStdString() +
                                 ": " + process.readAllStandardError().toStdString());
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A node's RPC through litecoin-cli.
class NodeCli {
  public:
    NodeCli(QStringList options) : options_(std::move(options)) {}

    QString call(const QStringList& arguments) const {
        // The connection options come first because litecoin-cli takes what follows the method
        // name as that method's parameters.
        return runProgram(QStringLiteral("litecoin-cli"), options_ + arguments);
    }
    // For methods that answer with JSON. A bare string such as an address is printed without
    // quotes and would not parse, so those go through `call`.
    json callJson(const QStringList& arguments) const {
        return json::parse(call(arguments).toStdString());
    }

  private:
    QStringList options_;
};

// A Litecoin Core wallet file of mainnet made by Debian's litecoind, run with networking off
// in a folder of its own: a legacy wallet with one address of each kind it makes.
struct MainnetWallet {
    QString path;
    QString legacy;      // P2PKH
    QString p2shSegwit;  // P2SH-P2WPKH
    QString bech32;      // P2WPKH

    // Starts the node, waits for its RPC, creates the wallet and its addresses, backs it up into
    // `folder` and stops the node. The returned path lies inside `folder`, so the caller must keep
    // that folder for as long as the file is used. Throws std::runtime_error when the node or one
    // of the calls fails.
    static MainnetWallet make(const QString& folder) {
        // Shared by the daemon and the client: litecoin-cli finds the RPC login in the data
        // folder, so both must name the same folder and port.
        const QStringList datadir{QStringLiteral("-datadir=") + folder,
                                  QStringLiteral("-rpcport=%1").arg(freePort())};
        QProcess node;
        // Runs in the child before the program is loaded. It asks the kernel to send SIGTERM when
        // the parent dies, so a crashed test run does not leave the node behind.
        node.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // Debian's litecoind is a wrapper that writes ~/.litecoin/litecoin.conf and DB_CONFIG
        // into the home folder; this node's home is its own folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder);
        node.setProcessEnvironment(environment);
        // With no chain option the node runs on mainnet, which gives the addresses their mainnet
        // form. The first three options keep it from peers, and RPC is bound to the local host.
        node.start(
            QStringLiteral("litecoind"),
            datadir + QStringList{QStringLiteral("-connect=0"), QStringLiteral("-dnsseed=0"),
                                  QStringLiteral("-listen=0"), QStringLiteral("-rpcbind=127.0.0.1"),
                                  QStringLiteral("-rpcallowip=127.0.0.1"),
                                  QStringLiteral("-keypool=3"),
                                  QStringLiteral("-printtoconsole=0")});
        if (!node.waitForStarted()) throw std::runtime_error("litecoind did not start");
        const NodeCli cli(datadir + QStringList{QStringLiteral("-rpcconnect=127.0.0.1")});
        const bool answers = QTest::qWaitFor(
            [&] {
                // A node that has exited will never answer, so the wait ends at once instead of
                // using up its whole time. That makes `true` ambiguous, which is why the state is
                // tested again after the wait.
                if (node.state() == QProcess::NotRunning) return true;
                try {
                    cli.call({QStringLiteral("getblockcount")});
                    return true;
                } catch (const std::runtime_error&) {
                    // Calls fail while the node is still starting up; this is the signal to try
                    // again, not an error.
                    return false;
                }
            },
            test::patienceMs);
        if (!answers || node.state() == QProcess::NotRunning) {
            node.kill();
            // Waiting for the exit collects what the node last wrote to standard error, which goes
            // into the message below.
            node.waitForFinished();
            throw std::runtime_error("litecoind did not answer: " +
                                     node.readAllStandardError().toStdString());
        }
        MainnetWallet wallet;
        try {
            cli.call({QStringLiteral("createwallet"), QStringLiteral("sweep")});
            const auto address = [&](const QString& type) {
                // The empty string is the label. It has to be passed so that the address type
                // lands in the second position.
                return cli.call({QStringLiteral("-rpcwallet=sweep"),
                                 QStringLiteral("getnewaddress"), QString(), type});
            };
            wallet.legacy = address(QStringLiteral("legacy"));
            wallet.p2shSegwit = address(QStringLiteral("p2sh-segwit"));
            wallet.bech32 = address(QStringLiteral("bech32"));
            wallet.path = folder + QStringLiteral("/backup.dat");
            // The backup is made after the three addresses, so their keys are in the copy, and
            // while the node still runs, since it is the node that writes it.
            cli.call(
                {QStringLiteral("-rpcwallet=sweep"), QStringLiteral("backupwallet"), wallet.path});
            cli.call({QStringLiteral("stop")});
        } catch (...) {
            // A failed call must not leave the node running. It is stopped here and the original
            // exception goes on to the test.
            node.kill();
            node.waitForFinished();
            throw;
        }
        // `stop` answers before the shutdown is complete, so the exit is awaited. A node that
        // takes more than 60 seconds is killed; the backup has been written by then.
        if (!node.waitForFinished(60'000)) node.kill();
        return wallet;
    }
};

// Adds to the shared bridge a direct line to its Litecoin node, so a test can check a payment
// without relying on the bridge's own account of it.
class PaymentRoads : public WalletOnLocalBridge<WalletTest> {
  protected:
    static void SetUpTestSuite() {
        WalletOnLocalBridge::SetUpTestSuite();
        // Without a bridge there is nothing to ask for a data folder or port, so `node_` stays
        // null.
        if (!bridge_) return;
        node_ = std::make_unique<NodeCli>(
            QStringList{QStringLiteral("-regtest"),
                        QStringLiteral("-datadir=") +
                            QString::fromStdString(bridge_->printed("litecoin-datadir")),
                        QStringLiteral("-rpcport=") +
                            QString::fromStdString(bridge_->printed("litecoin-rpc-port")),
                        QStringLiteral("-rpcconnect=127.0.0.1")});
    }

    static void TearDownTestSuite() {
        node_.reset();
        WalletOnLocalBridge::TearDownTestSuite();
    }

    // The output of the node's transaction `txid` that pays `script`, or nothing.
    static std::optional<json> nodeOutput(const QString& txid, const QString& script) {
        // The last argument asks for the decoded transaction as JSON; without it the node would
        // return the raw hex.
        const json transaction =
            node_->callJson({QStringLiteral("getrawtransaction"), txid, QStringLiteral("true")});
        EXPECT_EQ(transaction.at("txid"), text(txid));
        for (const json& output : transaction.at("vout")) {
            // Outputs are matched by script, not by address text, so the form in which the node
            // writes an address does not matter. The first match is returned.
            if (output.at("scriptPubKey").at("hex") == text(script)) return output;
        }
        return std::nullopt;
    }

    static LocalBridgeProcess& localBridge() { return *bridge_; }

    static inline std::unique_ptr<NodeCli> node_;
};

// The addresses of a new random key, for use as payees outside the wallet. The answer is passed on
// as text because the core speaks Qt's JSON and these tests use the other `json` type.
json addressesForKey() {
    const SecretBytes key = WalletCore::newKey();
    const QJsonObject answer =
        WalletCore::call({{QStringLiteral("op"), QStringLiteral("addressesForKey")},
                          {QStringLiteral("key"), QString::fromLatin1(key.view())},
                          {QStringLiteral("compressed"), true}});
    return json::parse(QJsonDocument(answer).toJson().toStdString());
}

TEST_F(PaymentRoads, ANewWalletIsFundedAndPaysEveryKindOfAddress) {
    AppModel& m = startFunded();
    ASSERT_TRUE(m.ltc() && m.vm()) << text(m.ltcNote().value_or(QString()));
    // 1'000'000'000 litoshis are 10 coins, on each of the two chains.
    EXPECT_EQ(m.ltc()->confirmed, Litoshis(1'000'000'000));
    EXPECT_EQ(m.vm()->confirmed, Litoshis(1'000'000'000));

    const json keyAddresses = addressesForKey();
    const std::vector<std::pair<std::string, QString>> payees{
        {"P2PKH", QString::fromStdString(keyAddresses["p2pkh"]["address"])},
        {"P2SH", QString::fromStdString(keyAddresses["p2shP2wpkh"]["address"])},
        {"P2WPKH", QString::fromStdString(keyAddresses["p2wpkh"]["address"])},
        {"P2WSH", WalletCore::depositAddress(address, 2, signers)},
        {"P2TR", QString::fromStdString(keyAddresses["p2tr"]["address"])},
    };
    for (const auto& [kind, payee] : payees) {
        SCOPED_TRACE(kind);
        resultOf(m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.1")));
        const QString txid = confirmReview();
        const std::optional<json> paid = nodeOutput(txid, scriptOf(payee));
        ASSERT_TRUE(paid);
        // The node writes 0.10000000; parsing it as a number and dumping it again gives the
        // shortest form, 0.1.
        EXPECT_EQ(paid->at("value").dump(), "0.1");
        // Mining and refreshing in each round settles the payment, so its record goes and the next
        // send starts from confirmed coins.
        localBridge().mine("litecoin", 1);
        refreshNow();
        EXPECT_TRUE(m.outgoing().empty());
    }

    // And on KESTO, where the fee is a thousandth of the size.
    resultOf(m.payments().prepareSend(Network::kesto, payees[0].second, QStringLiteral("1.5")));
    // Taken before confirming, so that the balance check below does not depend on the review still
    // being there.
    const quint64 fee = m.review()->plan.fee;
    confirmReview();
    localBridge().mine("kesto", 1);
    refreshNow();
    // The starting 1'000'000'000 less the 150'000'000 sent leaves 850'000'000, from which the fee
    // also comes off.
    EXPECT_EQ(m.vm()->confirmed.count(), 850'000'000u - fee);
}

TEST_F(PaymentRoads, LtcMovedToKestoIsCredited) {
    AppModel& m = startFunded("2", "");
    resultOf(m.payments().prepareMoveIn(QStringLiteral("0.5")));
    // The payee of a move is not given by the caller: it has to be the wallet's own deposit
    // address.
    EXPECT_EQ(m.depositAddress(), m.review()->to);
    const QString txid = confirmReview();
    ASSERT_TRUE(nodeOutput(txid, scriptOf(*m.depositAddress())));

    // The Litecoin block comes first so that the deposit is already mined when the KESTO block is
    // made.
    localBridge().mine("litecoin", 1);
    localBridge().mine("kesto", 1);
    refreshNow();
    ASSERT_EQ(m.deposits().size(), 1u);
    EXPECT_EQ(m.deposits()[0].txid, txid);
    EXPECT_EQ(m.deposits()[0].status.text(), "credited");
    ASSERT_TRUE(m.vm());
    // The wallet's KESTO balance is exactly the credited amount. It is compared with the credit
    // and not with the 0.5 sent, so the test does not fix what a deposit may cost.
    EXPECT_EQ(m.vm()->confirmed, m.deposits()[0].credited->size);
}

TEST_F(PaymentRoads, AWithdrawalIsPaidOutOnLitecoin) {
    AppModel& m = startFunded("", "2");
    const QString destination = WalletCore::keyInfo(WalletCore::newKey());
    resultOf(m.payments().prepareWithdraw(destination, QStringLiteral("1")));
    const QString txid = confirmReview();
    // The record exists as soon as the withdrawal is confirmed, before a block is mined.
    ASSERT_EQ(m.withdrawals().size(), 1u);
    EXPECT_EQ(m.withdrawals()[0].txid, txid);

    localBridge().mine("kesto", 1);
    refreshNow();
    const Withdrawal paid = m.withdrawals()[0];
    EXPECT_EQ(paid.status.text(), "paid");
    ASSERT_TRUE(paid.paymentTxid && paid.pays);
    const std::optional<json> payout = nodeOutput(*paid.paymentTxid, scriptOf(destination));
    ASSERT_TRUE(payout);
    // Both sides are compared as litoshis because the bridge and the node may write the same
    // amount with different trailing zeros.
    EXPECT_EQ(
        LenientDecimalLtc::readUnsigned(QString::fromStdString(payout->at("value").dump())).count(),
        paid.pays->reading().size.count());
}

TEST_F(PaymentRoads, AWrongPassphraseSignsNothing) {
    AppModel& m = startFunded("1", "");
    resultOf(m.payments().prepareSend(Network::litecoin, WalletCore::keyInfo(WalletCore::newKey()),
                                      QStringLiteral("0.1")));
    // Other transactions may be waiting in the shared node, so the pool is compared with its
    // earlier content and not with an empty list.
    const json mempool = node_->callJson({QStringLiteral("getrawmempool")});
    prompt.passphrases.push_back("not it");
    EXPECT_TRUE(thrownBy<VaultError>(m.payments().confirm(*m.review())));
    EXPECT_TRUE(m.outgoing().empty());
    EXPECT_EQ(node_->callJson({QStringLiteral("getrawmempool")}), mempool);
}

// The answer to the broadcast is lost, but the transaction went through and was mined. Signed
// again from a second review of the same send, made before the first was signed, it is the
// same transaction, which the node refuses as one it has: the records stay, and its coin is
// not offered again.
TEST_F(PaymentRoads, ALostBroadcastSignedAgainKeepsItsRecords) {
    AppModel& m = startFunded("1", "");
    const QString to = WalletCore::keyInfo(WalletCore::newKey());
    resultOf(m.payments().prepareSend(Network::litecoin, to, QStringLiteral("0.1")));
    // A copy, because the next prepareSend replaces the model's review. Both are prepared before
    // either is signed, so neither knows that the other is about to use the coin.
    const PendingPayment payment = *m.review();
    resultOf(m.payments().prepareSend(Network::litecoin, to, QStringLiteral("0.1")));
    const PendingPayment secondReview = *m.review();
    // The bridge holds its answer for 2000 ms while the client gives up after 500 ms, so the
    // client sees a failure although the transaction is still passed on.
    localBridge().control("delay", {{"path", "api/ltc/tx"}, {"milliseconds", 2000}});
    m.api().setTimeout(500ms);
    prompt.passphrases.push_back(passphrase);
    const auto lost = thrownBy<APIError>(m.payments().confirm(payment));
    ASSERT_TRUE(lost);
    // Status 0 stands for no HTTP answer at all, unlike the 400 that the node's refusal brings
    // below.
    EXPECT_EQ(lost->status(), 0);
    m.api().setTimeout(API::defaultTimeout);
    localBridge().control("delay", {{"path", "api/ltc/tx"}, {"milliseconds", 0}});
    // A send whose outcome is unknown keeps its record. Dropping it would put a coin that may
    // already be spent back on offer.
    ASSERT_EQ(m.outgoing().size(), 1u);
    const QString txid = m.outgoing()[0].txid;
    // The client gave up early, so the transaction may not have reached the node yet. A block
    // mined before that would not contain it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const json mempool = node_->callJson({QStringLiteral("getrawmempool")});
            return std::find(mempool.begin(), mempool.end(), text(txid)) != mempool.end();
        },
        test::patienceMs));
    localBridge().mine("litecoin", 1);

    prompt.passphrases.push_back(passphrase);
    const auto again = thrownBy<APIError>(m.payments().confirm(secondReview));
    ASSERT_TRUE(again);
    // This time an answer does arrive, and it is a refusal. It must not remove the record or add a
    // second one for the same txid.
    EXPECT_EQ(again->status(), 400);
    ASSERT_EQ(m.outgoing().size(), 1u);
    EXPECT_EQ(m.outgoing()[0].txid, txid);
    // The Litecoin view is still the one from before: its coin must not be spent twice.
    EXPECT_TRUE(thrownBy<CoreError>(m.payments().prepareSend(
        Network::litecoin, WalletCore::keyInfo(WalletCore::newKey()), QStringLiteral("0.1"))));

    // The refresh brings in the mined state, which settles the payment and lets its record go.
    refreshNow();
    EXPECT_TRUE(m.outgoing().empty());
}

TEST_F(PaymentRoads, ALitecoinCoreWalletIsScannedSweptAndMinedIntoTheWallet) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const MainnetWallet file = MainnetWallet::make(folder.path());
    AppModel& m = startFunded("1", "");
    // Three coins of 0.3, 0.2 and 0.1, one for each address kind, make 0.6 in total to sweep.
    localBridge().pay("litecoin", text(file.legacy), "0.3");
    localBridge().pay("litecoin", text(file.p2shSegwit), "0.2");
    localBridge().pay("litecoin", text(file.bech32), "0.1");
    localBridge().mine("litecoin", 1);

    // The wallet was created without a passphrase, so none is given.
    const WalletDatSession session = WalletCore::openWalletDat(file.path, std::nullopt);
    EXPECT_EQ(session.network, "mainnet");
    std::vector<QString> addresses;
    // Links the two halves of the sweep: a scan reports coins by script, while signing needs the
    // session's reference to the key. The script is the common value.
    QHash<QString, qint64> keyRefs;
    for (const ScanAddress& scanned : session.addresses) {
        addresses.push_back(scanned.address);
        keyRefs.insert(scanned.script, scanned.keyRef);
    }
    std::vector<QString> told;
    const std::vector<ScannedCoin> found = resultOf(m.payments().scanCoins(
        addresses, [&](const QString& sentence) { told.push_back(sentence); }));
    ASSERT_EQ(found.size(), 3u);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0], "Looking for coins…");
    std::vector<SweepCoin> coins;
    for (const ScannedCoin& coin : found) {
        // Checked first because `value` returns 0 for a missing script, which would pass for a
        // real key reference.
        ASSERT_TRUE(keyRefs.contains(coin.script));
        coins.push_back({coin.txid, coin.vout, keyRefs.value(coin.script)});
    }

    PendingPayment sweep =
        resultOf(m.payments().prepareSweep(std::make_shared<WalletFileSession>(session.id), coins));
    // The sweep comes back as a value, so the test makes it the current review itself;
    // `confirmReview` takes no payment as an argument.
    m.setReview(sweep);
    const QString txid = confirmReview();
    const std::optional<json> swept = nodeOutput(txid, script);
    ASSERT_TRUE(swept);
    EXPECT_EQ(
        LenientDecimalLtc::readUnsigned(QString::fromStdString(swept->at("value").dump())).count(),
        sweep.litoshis.count());
    // 30'000'000 + 20'000'000 + 10'000'000 = 60'000'000. The whole sum less the fee goes to the
    // wallet, with nothing left as change.
    EXPECT_EQ(sweep.litoshis.count(), 60'000'000u - sweep.plan.fee);

    localBridge().mine("litecoin", 1);
    refreshNow();
    // The 100'000'000 the wallet was funded with, plus what the sweep brought in.
    EXPECT_EQ(m.ltc()->confirmed.count(), 100'000'000u + sweep.litoshis.count());
    EXPECT_TRUE(m.outgoing().empty());
}

}  // namespace
}  // namespace kesto::test
