/*
 * Drives the payments model's coin scan against a scripted bridge and checks what it asks, what it
 * tells the user and how it ends. Most tests start the model, queue the bridge's answers in the
 * order the scan should ask for them, then run it through the fixture's two helpers, one for coins
 * and one for an expected error. That queue is shared by starts and polls, so its order also
 * checks the order of requests. Progress sentences gather in one list for the whole test, across
 * every scan it runs.
 */
#include <QTimer>

#include <stop_token>

#include "model/coin_scan.h"
#include "support/payment_test.h"

namespace kesto::test {
namespace {

class CoinScan : public PaymentTest {
  protected:
    // The names count from zero, so a name tells its place: with 5001 addresses the last is
    // addr5000, alone in the second part.
    static std::vector<QString> addresses(std::size_t count) {
        std::vector<QString> list;
        for (std::size_t i = 0; i < count; ++i) list.push_back(QStringLiteral("addr%1").arg(i));
        return list;
    }

    static ScriptedAnswer started(const std::string& id) { return ok({{"id", id}}); }
    // Without a value the progress key is left out altogether, not sent as null.
    static ScriptedAnswer running(std::optional<double> progress) {
        json answer{{"status", "running"}};
        if (progress) answer["progress"] = *progress;
        return ok(answer);
    }
    // A null leaves the utxos key out, which differs from an empty array: both forms have to be
    // read as a finished job.
    static ScriptedAnswer done(const json& utxos) {
        json answer{{"status", "done"}};
        if (!utxos.is_null()) answer["utxos"] = utxos;
        return ok(answer);
    }
    // Takes a single digit, since it becomes the character repeated through the txid. The value
    // travels as a string: coin(2) has vout 2 and value "2000".
    static json coin(int n) {
        return {{"txid", std::string(64, static_cast<char>('0' + n))},
                {"vout", n},
                {"script", "0014" + std::string(40, 'a')},
                {"value", std::to_string(1000 * n)}};
    }

    // Scans `list`, gathering the progress sentences.
    std::vector<ScannedCoin> scan(const std::vector<QString>& list) {
        return resultOf(
            model->payments().scanCoins(list, [this](const QString& s) { told.push_back(s); }));
    }

    // The expected type matters: APIError carries the bridge's status and message, CoreError a
    // sentence made for the user.
    template <class E>
    std::optional<E> scanFails(const std::vector<QString>& list) {
        return thrownBy<E>(
            model->payments().scanCoins(list, [this](const QString& s) { told.push_back(s); }));
    }

    std::vector<QString> told;
};

TEST_F(CoinScan, AddressesAreCutIntoPartsOfFiveThousand) {
    EXPECT_TRUE(scanChunks({}).empty());
    const auto one = scanChunks(addresses(5000));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size(), 5000u);
    const auto two = scanChunks(addresses(5001));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].size(), 5000u);
    EXPECT_EQ(two[1], std::vector<QString>{"addr5000"});
}

TEST_F(CoinScan, NoAddressesAskNothing) {
    start();
    EXPECT_TRUE(scan({}).empty());
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(bridge.requests().empty());
}

TEST_F(CoinScan, OnePartIsPolledUntilDoneWithItsProgressInWholePercent) {
    start();
    bridge.enqueue(started("job/1"));
    // A missing progress reads as 0%, -3 is raised to 0, 42.9 is cut to 42 and not rounded to 43,
    // and 150 is held at 100.
    for (const std::optional<double> progress :
         std::vector<std::optional<double>>{std::nullopt, -3, 42.9, 150}) {
        bridge.enqueue(running(progress));
    }
    bridge.enqueue(done(json::array({coin(1), coin(2)})));

    const std::vector<ScannedCoin> found = scan(addresses(2));

    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].txid, QString(64, u'1'));
    EXPECT_EQ(found[1].value, Litoshis(2000));
    // The first sentence comes from the accepted start and the other four from the running polls.
    // The repeated 0% is told twice, and the final done adds nothing.
    EXPECT_EQ(told, (std::vector<QString>{"Looking for coins…", "Looking for coins, 0%…",
                                          "Looking for coins, 0%…", "Looking for coins, 42%…",
                                          "Looking for coins, 100%…"}));
    const std::vector<RecordedRequest> seen = bridge.requests();
    // One start, four running polls and the done poll.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/api/ltc/scan");
    EXPECT_EQ(json::parse(seen[0].body), json({{"addresses", {"addr0", "addr1"}}}));
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[1].path, "/api/ltc/scan/job/1");
}

// The 10,001 addresses make parts of 5000, 5000 and 1. Were a part started before the last one
// finished, its start would take a poll's answer, which has no id.
TEST_F(CoinScan, PartsRunOneAfterAnotherAndTheirCoinsAreJoinedInOrder) {
    start();
    bridge.enqueue(started("a"));
    bridge.enqueue(done(json::array({coin(3)})));
    bridge.enqueue(started("b"));
    bridge.enqueue(running(50));
    // A finished job without a coin list adds no coins and doesn't fail the scan.
    bridge.enqueue(done(nullptr));
    bridge.enqueue(started("c"));
    bridge.enqueue(done(json::array({coin(4)})));

    const std::vector<ScannedCoin> found = scan(addresses(10'001));

    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].vout, 3);
    EXPECT_EQ(found[1].vout, 4);
    EXPECT_EQ(told,
              (std::vector<QString>{
                  "Looking for coins (part 1 of 3)…", "Looking for coins (part 2 of 3)…",
                  "Looking for coins (part 2 of 3), 50%…", "Looking for coins (part 3 of 3)…"}));
    const std::vector<RecordedRequest> starts = requestsTo("/api/ltc/scan");
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(json::parse(starts[2].body), json({{"addresses", {"addr10000"}}}));
}

TEST_F(CoinScan, ABusyBridgeIsAskedAgainTwentyTimesAPart) {
    start();
    const std::string busy = "The bridge is scanning for someone else.";
    // The first part waits the full twenty times, then starts.
    for (int i = 0; i < 20; ++i) bridge.enqueue(refused(503, busy));
    bridge.enqueue(started("a"));
    bridge.enqueue(done(json::array()));
    // The second part counts its waits afresh, and the twenty-first refusal ends the scan.
    for (int i = 0; i < 21; ++i) bridge.enqueue(refused(503, busy));

    const auto error = scanFails<APIError>(addresses(5001));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 503);
    EXPECT_EQ(error->message(), QString::fromStdString(busy));
    // The first part takes 20 refusals and a start, the second 21 refusals: 21 + 21 = 42. Polls go
    // to a longer path and aren't counted.
    EXPECT_EQ(requestsTo("/api/ltc/scan").size(), 42u);
    const QString waiting1 = QStringLiteral(
        "The bridge is looking up someone else's coins; waiting to start (part 1 of 2)…");
    const QString waiting2 = QStringLiteral(
        "The bridge is looking up someone else's coins; waiting to start (part 2 of 2)…");
    // Each wait is told once, so the second part's last refusal, which has no wait after it, adds
    // no sentence.
    EXPECT_EQ(std::count(told.begin(), told.end(), waiting1), 20);
    EXPECT_EQ(std::count(told.begin(), told.end(), waiting2), 20);
}

TEST_F(CoinScan, ARefusedStartIsExplained) {
    struct Case {
        int status;
        QString sentence;
    };
    const Case cases[] = {
        {404, QStringLiteral("This bridge can't look up coins for an imported wallet.")},
        {405, QStringLiteral("This bridge can't look up coins for an imported wallet.")},
        {429, QStringLiteral("The bridge looks up at most 5 wallets an hour from each "
                             "connection. Try again in an hour.")},
    };
    start();
    for (const Case& c : cases) {
        bridge.enqueue(refused(c.status, "no"));
        const auto error = scanFails<CoreError>(addresses(1));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), c.sentence) << c.status;
        EXPECT_FALSE(error->code());
    }
    // A status without a sentence of its own keeps the bridge's status and message.
    bridge.enqueue(refused(500, "The bridge's node is down."));
    const auto other = scanFails<APIError>(addresses(1));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status(), 500);
    EXPECT_EQ(other->message(), "The bridge's node is down.");
    // Covers all four scans above: progress is told only once a start is accepted or a busy bridge
    // makes the scan wait.
    EXPECT_TRUE(told.empty());
}

TEST_F(CoinScan, AStartWithoutAnIdOrAnAnswerOfAnotherShapeFails) {
    start();
    bridge.enqueue(ok({{"job", "a"}}));
    auto error = scanFails<APIError>(addresses(1));
    ASSERT_TRUE(error);
    // The HTTP exchange itself succeeded, so the error has no status to carry and holds 0.
    EXPECT_EQ(error->status(), 0);
    EXPECT_EQ(error->message(), "no scan id in the answer");

    bridge.enqueue(ok({{"id", 7}}));
    EXPECT_TRUE(scanFails<DecodingError>(addresses(1)));
}

TEST_F(CoinScan, AJobThatFailsOrAnswersOtherwiseEndsTheScan) {
    struct Case {
        json answer;
        QString sentence;
    };
    // The status is matched exactly, so "Done" is not "done". An unknown status such as "queued"
    // ends the scan at once instead of being polled again.
    const Case cases[] = {
        {{{"status", "failed"}, {"error", "the node restarted"}},
         QStringLiteral("The bridge's scan failed: the node restarted. Try again later.")},
        {{{"status", "failed"}},
         QStringLiteral("The bridge's scan failed: unknown error. Try again later.")},
        {{{"status", "Done"}}, QStringLiteral("The bridge answered the scan with “Done”.")},
        {{{"status", "queued"}}, QStringLiteral("The bridge answered the scan with “queued”.")},
    };
    start();
    for (const Case& c : cases) {
        bridge.enqueue(started("a"));
        bridge.enqueue(ok(c.answer));
        const auto error = scanFails<CoreError>(addresses(1));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), c.sentence);
    }
}

// The coin found by the first part is lost with the error: a scan gives all its parts or nothing.
TEST_F(CoinScan, AFailedPollPassesOnAndEndsTheScanWithNothing) {
    start();
    bridge.enqueue(started("a"));
    bridge.enqueue(done(json::array({coin(1)})));
    bridge.enqueue(started("b"));
    bridge.enqueue(refused(502, "Bad gateway"));
    const auto error = scanFails<APIError>(addresses(5001));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 502);
    // Unlike a busy start, a failed poll is not tried again.
    EXPECT_EQ(requestsTo("/api/ltc/scan/b").size(), 1u);
}

TEST_F(CoinScan, AStopEndsTheScanAtItsNextWait) {
    AppModel::Options slow = options();
    slow.timings.scanPoll = 50ms;
    AppModel& m = startModel(slow);
    // These answers stay in place for every request, so the job runs forever and only the stop can
    // end the scan.
    bridge.answer("/api/ltc/scan", started("a"));
    bridge.answer("/api/ltc/scan/a", running(10));
    std::stop_source stop;
    QTimer::singleShot(200, [&] { stop.request_stop(); });

    const auto error = thrownBy<CoreError>(m.payments().scanCoins(
        addresses(3), [this](const QString& s) { told.push_back(s); }, stop.get_token()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "The coin scan was stopped.");
    const std::size_t polls = requestsTo("/api/ltc/scan/a").size();
    // Four poll intervals, long enough for a poll that outlived the stop to show.
    QTest::qWait(200);
    EXPECT_EQ(requestsTo("/api/ltc/scan/a").size(), polls);
}

}  // namespace
}  // namespace kesto::test
