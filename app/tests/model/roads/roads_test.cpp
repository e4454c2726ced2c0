/*
 * Follows deposits, withdrawals and new blocks through the model against a running local bridge. A
 * test pays or broadcasts, mines on the chain it wants to move, refreshes and then checks the
 * model's state and the notices it sent. The bridge and its chains are shared by the tests, so
 * each one works with a fresh key and address and reads heights relative to where it began. Except
 * for the stream test, the background loops are off and state moves only when a test refreshes.
 */
#include <QElapsedTimer>

#include "local_bridge_process.h"
#include "services/bridge/api.h"
#include "services/core_client/wallet_core.h"
#include "support/local_bridge_suite.h"
#include "support/model_test.h"
#include "support/notification_server.h"
#include "support/patience.h"

namespace kesto::test {
namespace {

using localbridge::LocalBridgeProcess;
using namespace std::chrono_literals;

// The model against the local bridge: two regtest nodes behind the real bridge API, blocks
// mined only when a test asks. One bridge serves the whole program.
class Roads : public OnLocalBridge<ModelTest> {
  protected:
    void SetUp() override {
        OnLocalBridge::SetUp();
        // Returning from the base SetUp doesn't end this one, so a skipped test has to stop here
        // before it uses the bridge.
        if (skipped()) return;
        // A new key means an address without history, even though the chains keep the blocks of
        // earlier tests.
        key_ = WalletCore::newKey();
        address_ = WalletCore::keyInfo(key_);
        holdWallet(address_);
        // Taking the notices empties the list, so each test counts only its own.
        takeNotices();
    }

    // The program's own clock and waits, with the bridge's explorer.
    AppModel::Options onTheBridge(bool loops = false) const {
        AppModel::Options options;
        options.explorer = QUrl(QString::fromStdString(bridge_->explorer_url()));
        // Off by default, so no background pass can read a state between two steps of a test or
        // send its notice early.
        options.startLoops = loops;
        return options;
    }

    static LocalBridgeProcess& bridge() { return *bridge_; }

    static std::vector<QString> titles(const std::vector<Notice>& notices) {
        std::vector<QString> seen;
        for (const Notice& notice : notices) seen.push_back(notice.title);
        return seen;
    }

    SecretBytes key_;
    QString address_;
};

TEST_F(Roads, ADepositIsShownFromItsPaymentToItsCreditAndToldOnce) {
    bridge().pay("litecoin", address_.toStdString(), "1.5");
    bridge().pay("kesto", address_.toStdString(), "2");
    bridge().mine("", 1);
    AppModel& m = startModel(onTheBridge());
    run(m.refresh());
    ASSERT_TRUE(m.vm() && m.ltc()) << m.ltcNote().value_or(QString()).toStdString();
    // 2 coins on KESTO and 1.5 on Litecoin, in litoshis. The amounts differ so that mixed-up
    // chains would show.
    EXPECT_EQ(m.vm()->confirmed, Litoshis(200'000'000));
    EXPECT_EQ(m.ltc()->confirmed, Litoshis(150'000'000));
    EXPECT_EQ(m.vm()->history.size(), 1u);
    EXPECT_EQ(m.ltc()->history.size(), 1u);
    EXPECT_FALSE(m.connectionError() || m.ltcNote());
    EXPECT_TRUE(m.deposits().empty());

    // The bridge gives out a deposit address for this wallet. Paying it is what makes a deposit;
    // the earlier Litecoin payment went to the wallet's own address and made none.
    const QString depositAddress = QCoro::waitFor(m.api().depositAddress(address_));
    const std::string txid = bridge().pay("litecoin", depositAddress.toStdString(), "0.5");
    run(m.refresh());
    ASSERT_EQ(m.deposits().size(), 1u);
    EXPECT_EQ(m.deposits()[0].txid.toStdString(), txid);
    // The payment is listed before any block holds it, but mustn't count as credited yet.
    EXPECT_NE(m.deposits()[0].status.text(), "credited");

    // The Litecoin block takes in the payment first, then the KESTO block follows for the credit.
    // One refresh sees both.
    bridge().mine("litecoin", 1);
    bridge().mine("kesto", 1);
    run(m.refresh());
    EXPECT_EQ(m.deposits()[0].status.text(), "credited");
    const std::vector<Notice> notices = takeNotices();
    ASSERT_EQ(titles(notices), std::vector<QString>{"Deposit credited"});
    // The notice gives what arrived, not what was paid: 0.5 less 0.0001 LTC.
    EXPECT_EQ(notices[0].body, "0.4999 LTC is in your KESTO balance.");
    EXPECT_EQ(notices[0].appName, "KESTO Wallet");

    bridge().mine("", 1);
    run(m.refresh());
    // The deposit is still credited in this pass, but its status hasn't changed, so nothing is
    // told again.
    EXPECT_TRUE(takeNotices().empty());
}

TEST_F(Roads, AWithdrawalIsFollowedUntilItsPayoutIsConfirmedAndToldOnce) {
    bridge().pay("kesto", address_.toStdString(), "1");
    bridge().mine("kesto", 1);
    AppModel& m = startModel(onTheBridge());
    run(m.refresh());
    ASSERT_TRUE(m.info() && m.vm());

    // Signed and broadcast as a withdrawal is, then recorded for the model to follow.
    const QString destination = WalletCore::keyInfo(WalletCore::newKey());
    std::vector<Utxo> coins;
    WalletCore::RawTransactions rawTxs;
    for (const Utxo& coin : m.vm()->utxos) {
        coins.push_back(coin);
        // Signing needs the full transaction behind each coin, looked up by id.
        rawTxs.insert(coin.txid, QCoro::waitFor(m.api().rawTransaction(coin.txid, Network::kesto)));
    }
    // Pays 0.5 from the wallet's coins to the bridge's reserve address. The attached data names
    // the Litecoin address the payout should go to.
    const SignedTransaction signed_ =
        WalletCore::buildPayment(key_, coins, rawTxs, m.info()->reserveAddress, 50'000'000,
                                 WalletCore::pegOutData(destination), 0);
    const QString txid = QCoro::waitFor(m.api().broadcast(signed_.hex, Network::kesto));
    Withdrawal withdrawal;
    withdrawal.txid = txid;
    withdrawal.to = destination;
    withdrawal.amount = QStringLiteral("50000000");
    withdrawal.time = QDateTime::currentDateTimeUtc();
    withdrawal.status = WithdrawalState(QStringLiteral("sending"));
    // Set in the model for the passes below, then saved so that the model started at the end of
    // the test can read it back.
    ModelAccess(m).setWithdrawals({withdrawal});
    ASSERT_TRUE(ModelAccess(m).saveWithdrawals());

    // While its transaction waits for a KESTO block the bridge doesn't know it: still sending.
    run(m.refresh());
    EXPECT_EQ(m.withdrawals()[0].status.text(), "sending");
    EXPECT_TRUE(takeNotices().empty());

    bridge().mine("kesto", 1);
    run(m.refresh());
    // A copy, so these checks keep describing this pass after later ones update the list.
    const Withdrawal paid = m.withdrawals()[0];
    EXPECT_EQ(paid.status.text(), "paid");
    ASSERT_TRUE(paid.paymentTxid);
    // The payout has been sent but no Litecoin block holds it yet. The notice is due now, not at
    // its confirmation.
    EXPECT_EQ(paid.paymentConfirmations, 0);
    const std::vector<Notice> notices = takeNotices();
    ASSERT_EQ(titles(notices), std::vector<QString>{"Withdrawal paid"});
    // The amount is what the payout pays, and only the first 8 characters of the destination are
    // shown.
    EXPECT_EQ(notices[0].body, QStringLiteral("%1 LTC is on its way to %2… on Litecoin.")
                                   .arg(paid.pays->text(), destination.left(8)));

    bridge().mine("litecoin", 1);
    run(m.refresh());
    EXPECT_EQ(m.withdrawals()[0].paymentConfirmations, 1);
    EXPECT_TRUE(takeNotices().empty());
    // This model hasn't refreshed, so its confirmation can come only from the saved record.
    EXPECT_EQ(startModel(onTheBridge()).withdrawals()[0].paymentConfirmations, 1);
}

TEST_F(Roads, ABlockOnTheStreamRefreshesWithinASecond) {
    AppModel::Options options = onTheBridge(true);
    // Only the stream can bring the new height within the test's time.
    options.timings.poll = 10min;
    AppModel& m = startModel(std::move(options));
    // Also waits for the first pass to end, so the height read next is settled and a later rise
    // comes from the new block.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.streaming() && m.status() && !m.refreshing(); },
                                test::patienceMs));
    const qint64 height = m.status()->kestoHeight;

    bridge().mine("kesto", 1);
    QElapsedTimer waited;
    // Started once the block is mined, so mining time isn't counted. The wait itself allows longer
    // than a second, so a slow refresh fails on the measured time.
    waited.start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m.status()->kestoHeight > height; }, test::patienceMs));
    EXPECT_LT(waited.elapsed(), 1'000);

    // The bridge reports Litecoin mainnet, so its explorer's price is fetched and shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.usdReady(); }, test::patienceMs));
    // 8,000 cents are 80 dollars.
    EXPECT_EQ(m.price()->usdCents, 8'000u);
}

}  // namespace
}  // namespace kesto::test
