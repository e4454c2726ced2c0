/*
 * Checks how preparing a send gathers the previous transactions of the wallet's coins: which ones
 * are fetched, which are kept, and how many requests run together. Each test registers funding
 * transactions with the scripted bridge, starts a model holding their coins, prepares sends, and
 * then reads both the review's `rawTxs` and the bridge's request log. The log is cumulative within
 * a test, so an expected count covers all the sends made so far, not just the latest.
 */
#include <QTest>

#include "support/patience.h"
#include "support/payment_test.h"

namespace kesto::test {
namespace {

class PreviousTransactions : public PaymentTest {
  protected:
    // Coins of `count` funding transactions on `network`, each served by the bridge.
    std::vector<FundingTransaction> funded(Network network, int count) {
        std::vector<FundingTransaction> fundings;
        // Each transaction carries one coin of 10'000'000 litoshis, or 0.1, so twelve of them hold
        // 1.2 and cover the 0.5 sent below with coins to spare.
        for (int i = 0; i < count; ++i) fundings.push_back(fund(network, {10'000'000}));
        return fundings;
    }

    static std::vector<Utxo> coinsOf(const std::vector<FundingTransaction>& fundings) {
        std::vector<Utxo> coins;
        for (const FundingTransaction& funding : fundings) coins.push_back(funding.coins[0]);
        return coins;
    }

    // Counts over both networks, since the match is on a path fragment. It is meaningful as a
    // difference between two moments, not as a total for one network.
    std::size_t rawRequests() const {
        const std::vector<RecordedRequest> requests = bridge.requests();
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), [](const RecordedRequest& request) {
                return request.path.find("rawtx/") != std::string::npos;
            }));
    }
};

TEST_F(PreviousTransactions, ASecondReviewFetchesOnlyTheNewCoins) {
    const std::vector<FundingTransaction> litecoin = funded(Network::litecoin, 12);
    const std::vector<FundingTransaction> kesto = funded(Network::kesto, 12);
    AppModel& m = startWithCoins(coinsOf(litecoin), coinsOf(kesto));
    for (const Network network : allNetworks) {
        SCOPED_TRACE(displayName(network).toStdString());
        const std::vector<FundingTransaction>& first =
            network == Network::litecoin ? litecoin : kesto;
        resultOf(m.payments().prepareSend(network, payee, QStringLiteral("0.5")));
        ASSERT_TRUE(m.review());
        for (const FundingTransaction& funding : first) {
            // Exactly one request per coin, though 0.5 needs about half of the twelve: the
            // transactions are fetched for the coins on offer, not just for those the plan spends.
            EXPECT_EQ(count(rawTxPath(network, funding.txid)), 1u);
        }

        // Two more coins came in: only their transactions are asked for.
        const std::vector<FundingTransaction> later = funded(network, 2);
        std::vector<Utxo> coins = coinsOf(first);
        for (const Utxo& coin : coinsOf(later)) coins.push_back(coin);
        if (network == Network::litecoin) {
            // The new coins are put straight into the model's view, so no refresh adds requests of
            // its own to the log.
            ModelAccess(m).setLtc(view(coins));
        } else {
            ModelAccess(m).setVm(view(coins));
        }
        resultOf(m.payments().prepareSend(network, payee, QStringLiteral("0.5")));
        ASSERT_TRUE(m.review());
        // 12 earlier coins plus 2 later ones: the review carries the kept transactions as well as
        // the newly fetched ones.
        EXPECT_EQ(m.review()->rawTxs.size(), 14);
        for (const FundingTransaction& funding : first) {
            EXPECT_EQ(count(rawTxPath(network, funding.txid)), 1u);
            EXPECT_EQ(m.review()->rawTxs.value(funding.txid), funding.hex);
        }
        for (const FundingTransaction& funding : later) {
            EXPECT_EQ(count(rawTxPath(network, funding.txid)), 1u);
        }

        // A third Review asks for nothing.
        const std::size_t asked = rawRequests();
        resultOf(m.payments().prepareSend(network, payee, QStringLiteral("0.5")));
        EXPECT_EQ(rawRequests(), asked);
    }
}

TEST_F(PreviousTransactions, AnAnswerThatIsNotTheTransactionIsNotKept) {
    const FundingTransaction litecoin = fund(Network::litecoin, {50'000'000});
    const FundingTransaction kesto = fund(Network::kesto, {50'000'000});
    const FundingTransaction other = fundingTransaction(script, {20'000'000}, 950);
    AppModel& m = startWithCoins(litecoin.coins, kesto.coins);
    for (const Network network : allNetworks) {
        SCOPED_TRACE(displayName(network).toStdString());
        const FundingTransaction& wanted = network == Network::litecoin ? litecoin : kesto;
        // The bridge answers with another transaction, and the explorer has none.
        bridge.answer(rawTxPath(network, wanted.txid), ok({{"hex", text(other.hex)}}));
        // Both sources have to fail, or the right transaction could still arrive from the explorer
        // and the send would succeed.
        bridge.answer("/explorer/api/tx/" + text(wanted.txid) + "/hex", refused(404));
        if (network == Network::litecoin) {
            // On Litecoin the wrong bytes must end the send with an error, which shows that the
            // answer is compared with the txid that was asked for.
            EXPECT_TRUE(thrownBy<CoreError>(
                m.payments().prepareSend(network, payee, QStringLiteral("0.1"))));
        } else {
            // The KESTO chain's answers are taken as they come; the core may refuse this one.
            try {
                resultOf(m.payments().prepareSend(network, payee, QStringLiteral("0.1")));
            } catch (const CoreError&) {
            }
        }

        // Once the bridge has the right one, it is asked again.
        bridge.answer(rawTxPath(network, wanted.txid), ok({{"hex", text(wanted.hex)}}));
        resultOf(m.payments().prepareSend(network, payee, QStringLiteral("0.1")));
        ASSERT_TRUE(m.review());
        EXPECT_EQ(m.review()->rawTxs.value(wanted.txid), wanted.hex);
        // One request for the wrong answer and one for the right one. Had the wrong one been kept
        // under the wanted txid, the count would have stayed at 1.
        EXPECT_EQ(count(rawTxPath(network, wanted.txid)), 2u);
    }
}

TEST_F(PreviousTransactions, AtMostSixteenAreAskedForAtOnce) {
    const std::vector<FundingTransaction> fundings = funded(Network::litecoin, 40);
    for (const FundingTransaction& funding : fundings) {
        ScriptedAnswer answer = ok({{"hex", text(funding.hex)}});
        // A held answer stays open until the test releases it, so requests pile up and their
        // greatest number can be measured.
        answer.held = true;
        bridge.answer(rawTxPath(Network::litecoin, funding.txid), std::move(answer));
    }
    AppModel& m = startWithCoins(coinsOf(fundings));
    bool finished = false;
    // The coroutine reads its captures through the lambda object, so the lambda is named and
    // outlives the task. Called as a temporary, it would leave the coroutine with dangling
    // references after its first suspension.
    auto prepare = [&]() -> QCoro::Task<> {
        co_await m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.5"));
        finished = true;
    };
    // The task starts running at the call and is not awaited here, because the test must first
    // release the answers it waits for.
    QCoro::Task<> preparing = prepare();

    // This wait proves the lower bound: with a smaller limit, 16 would never be held together and
    // it would time out. The check of `mostHeldAtOnce` after the release proves the upper bound.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.heldCount() >= 16; }, patienceMs));
    bridge.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, patienceMs));
    EXPECT_EQ(bridge.mostHeldAtOnce(), 16u);
    ASSERT_TRUE(m.review());
    // The limit delays requests but drops none: all 40 transactions arrive, each asked for once.
    EXPECT_EQ(m.review()->rawTxs.size(), 40);
    for (const FundingTransaction& funding : fundings) {
        EXPECT_EQ(count(rawTxPath(Network::litecoin, funding.txid)), 1u);
    }
}

}  // namespace
}  // namespace kesto::test
