#include <QElapsedTimer>
#include <QTcpServer>

#include "services/bridge/api.h"
#include "services/bridge/http_exchange.h"
#include "support/bridge_answers.h"
#include "support/https_test_server.h"
#include "support/model_test.h"
#include "support/patience.h"
#include "support/scripted_answers.h"

namespace kesto::test {
namespace {

using namespace std::chrono_literals;
using answers::json;

ScriptedAnswer openStream(std::vector<std::string> chunks = {}) {
    ScriptedAnswer answer;
    answer.headers = {{"Content-Type", "text/event-stream"}};
    answer.chunks = std::move(chunks);
    answer.staysOpen = true;
    return answer;
}

// A stream that sends event lines, 64 KiB at a time, for as long as the client reads them.
ScriptedAnswer flood() {
    std::string lines;
    while (lines.size() < 64 * 1024) lines += "data: x\n";
    return ScriptedAnswer::repeating("text/event-stream", ": flood\n", lines, 0);
}

ScriptedAnswer redirect(const QUrl& to) {
    return ScriptedAnswer::redirect(to.toString().toStdString());
}

// Far more than a piece of the stream, far less than what floods it.
constexpr qint64 aFewPieces = 256 * 1024;

class Loops : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        store(QStringLiteral("server"), bridge.url().toString());
        bridge.answer("/api/info", ok(answers::info()));
        bridge.answer("/api/status", ok(answers::status()));
        bridge.answer(kestoView, ok(answers::addressView(ownAddress)));
        bridge.answer("/api/ltc/address/" + ownAddress.toStdString(),
                      ok(answers::addressView(ownAddress)));
        bridge.answer("/api/deposits/" + ownAddress.toStdString(), ok(json::array()));
    }

    AppModel& startLooping(LoopTimings timings = fast()) {
        AppModel::Options options = quiet();
        options.startLoops = true;
        options.timings = timings;
        options.explorer = bridge.url();
        return startModel(std::move(options));
    }

    static LoopTimings fast() {
        LoopTimings timings;
        timings.poll = 100ms;
        timings.streamPause = 100ms;
        timings.priceWithoutInfo = 30ms;
        timings.price = 30ms;
        timings.eventPassSpacing = 50ms;
        return timings;
    }

    std::size_t count(const std::string& path) const {
        std::size_t seen = 0;
        for (const RecordedRequest& request : bridge.requests()) seen += request.path == path;
        return seen;
    }

    // True when `path` is asked for `more` more times.
    bool asked(const std::string& path, std::size_t more) {
        const std::size_t before = count(path);
        return QTest::qWaitFor([&] { return count(path) >= before + more; }, patienceMs);
    }

    // Nothing more of `path` while the poll loop goes round twice. Its rounds come after
    // anything that was due before them, so what would have been asked is in by then.
    bool quietWhilePolling(const std::string& path) {
        const std::size_t before = count(path);
        if (!asked("/api/status", 2)) return false;
        return count(path) == before;
    }

    HttpsTestServer bridge;
};

TEST_F(Loops, StartTheFirstRefreshThemselves) {
    holdWallet();
    bridge.answer("/api/events", openStream());
    AppModel& m = startLooping();
    EXPECT_TRUE(asked(kestoView, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.streaming(); }, test::patienceMs));
    EXPECT_TRUE(m.info());
}

TEST_F(Loops, AStreamThatIsNotOpenedLeavesRefreshingToThePollLoop) {
    holdWallet();
    for (const int status : {204, 404, 500}) {
        SCOPED_TRACE(status);
        bridge.answer("/api/events", ScriptedAnswer::json(status, "{}"));
        AppModel& m = startLooping();
        EXPECT_TRUE(asked(kestoView, 3));
        EXPECT_TRUE(asked("/api/events", 2));
        EXPECT_FALSE(m.streaming());
        endModel();
    }
}

TEST_F(Loops, AnOpenStreamLeavesThePollLoopOnlyTheStatus) {
    holdWallet();
    bridge.answer("/api/events", openStream());
    AppModel& m = startLooping();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.streaming(); }, test::patienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.refreshing(); }, test::patienceMs));
    EXPECT_TRUE(asked("/api/status", 3));
    EXPECT_TRUE(quietWhilePolling(kestoView));
}

// With the bridge frozen or the network gone, a stream stays open until its silence ends it:
// the sidebar said "Synced" for minutes while every status read failed.
TEST_F(Loops, AStatusReadThatFailsWhileStreamingShowsAndOpensTheStreamAgain) {
    struct Case {
        const char* name;
        ScriptedAnswer failing;
        const char* shown;
    };
    ScriptedAnswer silent = ok(answers::status());
    silent.held = true;
    const Case cases[] = {
        {"refused", ScriptedAnswer::json(503, R"({"error":"busy"})"), "busy"},
        {"silent", silent, "Can't reach the bridge: the request timed out"},
    };
    holdWallet();
    bridge.answer("/api/events", openStream());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge.answer("/api/status", ok(answers::status(123)));
        // The stream's silence would end it in the end: here it stays open for the test.
        LoopTimings timings = fast();
        timings.streamInactivity = 1h;
        AppModel& m = startLooping(timings);
        m.api().setTimeout(300ms);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.streaming() && !m.refreshing(); }, patienceMs));
        ASSERT_FALSE(m.connectionError());
        const std::size_t streamsAsked = count("/api/events");
        const quint64 streamsOpened = ModelAccess(m).loops().counters().streamsOpened;

        bridge.answer("/api/status", c.failing);
        // The next poll's read fails: what it says shows at once, in place of the old status.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.connectionError().has_value(); }, patienceMs));
        EXPECT_EQ(m.connectionError(), c.shown);
        ASSERT_TRUE(m.status());
        EXPECT_EQ(m.status()->kestoHeight, 123);
        // The stream, still open on the server's side, was dropped and asked for again.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return count("/api/events") > streamsAsked &&
                       ModelAccess(m).loops().counters().streamsOpened > streamsOpened;
            },
            patienceMs));
        // Nothing mends it while the reads fail.
        EXPECT_TRUE(asked("/api/status", 2));
        EXPECT_TRUE(m.connectionError());

        // Once a read gets through, the error goes.
        bridge.answer("/api/status", ok(answers::status(124)));
        // Lets the reads that timed out go, and holds nothing from here on: the last case.
        if (c.failing.held) bridge.release();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !m.connectionError() && m.status()->kestoHeight == 124; }, patienceMs));
        endModel();
    }
}

// A start that failed is mended by the first good status, with no key pressed and no event
// line: the poll loop clears the error and makes the pass that was cut short.
TEST_F(Loops, AGoodStatusAfterAFailedStartMakesTheFullPass) {
    struct Case {
        const char* name;
        ScriptedAnswer failing;
    };
    const Case cases[] = {
        {"unavailable", ScriptedAnswer::json(503, R"({"error":"starting up"})")},
        {"malformed", ScriptedAnswer::json(200, R"({"kestoHeight":)")},
        // Far past the limit of a status answer.
        {"huge", ScriptedAnswer::repeating("application/json", R"({"kestoHeight":1,"x":")",
                                           std::string(64 * 1024, 'a'), 64)},
    };
    holdWallet();
    bridge.answer("/api/events", openStream());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge.answer("/api/status", c.failing);
        const std::size_t viewsBefore = count(kestoView);
        const std::size_t depositsBefore = count("/api/deposits/" + ownAddress.toStdString());
        AppModel& m = startLooping();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return m.streaming() && m.connectionError() && !m.refreshing(); },
                            test::patienceMs));
        // While the stream is up the poll loop reads only the status, and a pass while it
        // is down stops at the status, so its failures keep the error.
        EXPECT_TRUE(asked("/api/status", 2));
        EXPECT_EQ(count(kestoView), viewsBefore);
        EXPECT_TRUE(m.connectionError());
        EXPECT_FALSE(m.vm());

        bridge.answer("/api/status", ok(answers::status(321)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m.vm() && m.ltc() && !m.refreshing(); },
                                    test::patienceMs));
        EXPECT_FALSE(m.connectionError());
        ASSERT_TRUE(m.status());
        EXPECT_EQ(m.status()->kestoHeight, 321);
        EXPECT_EQ(m.vm()->confirmed, Litoshis(150'000'000));
        EXPECT_GT(count(kestoView), viewsBefore);
        EXPECT_GT(count("/api/deposits/" + ownAddress.toStdString()), depositsBefore);
        // Once mended, and the stream that the failures dropped is open again, the poll loop
        // is back to the status alone.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return m.streaming() && !m.refreshing(); }, test::patienceMs));
        EXPECT_TRUE(asked("/api/status", 2));
        EXPECT_TRUE(quietWhilePolling(kestoView));
        endModel();
    }
}

TEST_F(Loops, DataLinesOfTheStreamRefreshAndNoOtherLineDoes) {
    holdWallet();
    bridge.answer("/api/events", openStream({": welcome\n"}));
    AppModel& m = startLooping();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.streaming() && !m.refreshing(); }, patienceMs));
    ASSERT_TRUE(quietWhilePolling(kestoView));
    const WorkCounters& counters = ModelAccess(m).loops().counters();

    bridge.push("data: block 7\n");
    EXPECT_TRUE(asked(kestoView, 1));

    // A line split across two reads counts once, whatever ends it.
    bridge.push("da");
    QTest::qWait(100);
    bridge.push("ta: tx\r");
    EXPECT_TRUE(asked(kestoView, 1));
    // Lines that come together ask for one pass.
    bridge.push("\ndata:\r\ndata:x\n");
    EXPECT_TRUE(asked(kestoView, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.refreshing(); }, patienceMs));

    // The data line that follows them proves the other lines read: they asked for nothing.
    const quint64 lines = counters.eventLines;
    const std::size_t views = count(kestoView);
    bridge.push("\n: comment\nevent: block\nData: caps\n data: indented\nid: 1\n\n");
    bridge.push("data: last\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return counters.eventLines > lines && !m.refreshing(); },
                                patienceMs));
    EXPECT_EQ(counters.eventLines, lines + 1);
    EXPECT_EQ(count(kestoView), views + 1);
}

TEST_F(Loops, ADataLineDuringARefreshOnlyAsksForOneMore) {
    holdWallet();
    bridge.answer("/api/events", openStream());
    AppModel& m = startLooping();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.streaming() && !m.refreshing(); }, patienceMs));
    const WorkCounters& counters = ModelAccess(m).loops().counters();

    ScriptedAnswer view = ok(answers::addressView(ownAddress));
    view.held = true;
    bridge.answer(kestoView, view);
    const quint64 lines = counters.eventLines;
    QCoro::Task<> button = m.refresh();
    bridge.push("data: 1\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.refreshAgain(); }, patienceMs));
    // The stream reads on at once: a second line finds the same pass running.
    bridge.push("data: 2\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return counters.eventLines == lines + 2; }, patienceMs));
    EXPECT_TRUE(m.refreshing());
    bridge.release();
    run(std::move(button));
    EXPECT_EQ(count(kestoView), 3u);
}

TEST_F(Loops, AStreamThatEndsIsOpenedAgainAfterAPause) {
    bridge.answer("/api/events", openStream());
    AppModel& m = startLooping();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.streaming(); }, test::patienceMs));
    ASSERT_TRUE(bridge.waitForOpenStreams(1, patience));
    bridge.closeStreams();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m.streaming(); }, test::patienceMs));
    EXPECT_TRUE(asked("/api/events", 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.streaming(); }, test::patienceMs));
}

TEST_F(Loops, ASilentStreamCountsAsBroken) {
    bridge.answer("/api/events", openStream());
    LoopTimings timings = fast();
    timings.streamInactivity = 300ms;
    AppModel& m = startLooping(timings);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.streaming(); }, test::patienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m.streaming(); }, test::patienceMs));
    EXPECT_TRUE(asked("/api/events", 1));
}

TEST_F(Loops, AServerThatIsNotHttpsIsNeverConnectedTo) {
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    store(QStringLiteral("server"), QStringLiteral("http://127.0.0.1:%1/").arg(plain.serverPort()));
    holdWallet();
    AppModel& m = startLooping();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.connectionError().has_value(); }, test::patienceMs));
    QTest::qWait(500);
    EXPECT_FALSE(plain.hasPendingConnections());
    EXPECT_FALSE(m.streaming());
}

// A server that flooded event lines grew the program by gigabytes and ran a pass for every
// line, one after another; once the flood ended the stream was never opened again.
TEST_F(Loops, AFloodOfEventLinesHoldsAPieceAndAsksForOnePassAtItsPace) {
    holdWallet();
    bridge.answer("/api/events", flood());
    LoopTimings timings = fast();
    timings.eventPassSpacing = 1h;
    AppModel& m = startLooping(timings);
    // Nothing more of the view while many more lines are read.
    const auto quietWhileFlooded = [&] {
        const std::size_t views = count(kestoView);
        const quint64 lines = ModelAccess(m).loops().counters().eventLines;
        return QTest::qWaitFor(
                   [&] { return ModelAccess(m).loops().counters().eventLines > lines + 100'000; },
                   patienceMs) &&
               count(kestoView) == views;
    };
    // The poll loop's first pass, and the one the lines ask for; the lines that come after it
    // ask for one more, which keeps their pace.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return ModelAccess(m).loops().counters().eventLines > 100'000 &&
                   count(kestoView) == 2 && m.refreshAgain();
        },
        test::patienceMs));
    EXPECT_TRUE(quietWhileFlooded());
    EXPECT_EQ(ModelAccess(m).loops().counters().passes, 2u);

    // The Refresh command doesn't keep their pace: one pass now serves it and every line.
    run(m.refresh());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ModelAccess(m).loops().counters().passes == 3; },
                                test::patienceMs));
    EXPECT_TRUE(asked(kestoView, 1));
    EXPECT_TRUE(quietWhileFlooded());
    EXPECT_EQ(ModelAccess(m).loops().counters().passes, 3u);
    EXPECT_LT(ModelAccess(m).loops().counters().mostStreamBytesHeld, aFewPieces);

    // Once the server is sound again the stream is opened again.
    const quint64 opened = ModelAccess(m).loops().counters().streamsOpened;
    bridge.answer("/api/events", openStream());
    bridge.closeStreams();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return ModelAccess(m).loops().counters().streamsOpened == opened + 1 && m.streaming();
        },
        test::patienceMs));
    EXPECT_EQ(count("/api/events"), 2u);
}

TEST_F(Loops, LinesThatKeepComingGetAPassAtTheirPaceAndNoMore) {
    holdWallet();
    bridge.answer("/api/events", openStream());
    LoopTimings timings = fast();
    timings.poll = 1h;
    timings.eventPassSpacing = 300ms;
    AppModel& m = startLooping(timings);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m.streaming() && !m.refreshing(); }, test::patienceMs));

    const quint64 before = ModelAccess(m).loops().counters().passes;
    bridge.answer("/api/events", flood());
    QElapsedTimer flooding;
    flooding.start();
    bridge.closeStreams();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ModelAccess(m).loops().counters().passes >= before + 3; }, test::patienceMs));
    // The first comes at once, each other a pace after the one before ended.
    const quint64 passes = ModelAccess(m).loops().counters().passes - before;
    EXPECT_LE(passes, 1 + static_cast<quint64>(flooding.elapsed() / 300));
    EXPECT_LT(ModelAccess(m).loops().counters().mostStreamBytesHeld, aFewPieces);
}

// One data line of 100 MiB without a line break was held whole.
TEST_F(Loops, AnEndlessLineHoldsNothingAndAsksForOnePass) {
    holdWallet();
    ScriptedAnswer endless = openStream({": hello\n", "data: "});
    endless.repeated = std::string(64 * 1024, 'x');
    endless.repeatCount = 128;
    bridge.answer("/api/events", endless);
    AppModel& m = startLooping();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return bridge.chunkedBytesSent() >= 128 * 64 * 1024 &&
                   ModelAccess(m).loops().counters().eventLines == 1 && !m.refreshing();
        },
        test::patienceMs));
    // The poll loop's first pass, and the line's.
    EXPECT_EQ(count(kestoView), 2u);
    EXPECT_LT(ModelAccess(m).loops().counters().mostStreamBytesHeld, aFewPieces);

    // The end of the endless line asks for nothing; the data line after it proves it read.
    bridge.push("xx\n");
    bridge.push("data: next\n");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ModelAccess(m).loops().counters().eventLines >= 2 && !m.refreshing(); },
        patienceMs));
    EXPECT_EQ(ModelAccess(m).loops().counters().eventLines, 2u);
    EXPECT_EQ(count(kestoView), 3u);
}

// Header lines that never ended on the stream grew the program by gigabytes, and again each
// time it was opened anew.
TEST_F(Loops, AStreamWhoseHeadersNeverEndIsCutOffAndOpenedAgain) {
    bridge.answer("/api/events",
                  ScriptedAnswer::rawBytes("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n",
                                           "X-Filler: " + std::string(100, 'a') + "\r\n", 0));
    AppModel& m = startLooping();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("/api/events") >= 3; }, test::patienceMs));
    EXPECT_FALSE(m.streaming());
    EXPECT_EQ(ModelAccess(m).loops().counters().streamsOpened, 0u);
    // What each try let the server write: what the client took before it hung up, and what
    // the loopback's buffers hold.
    EXPECT_LT(bridge.rawBytesSent(), count("/api/events") * 32 * 1024 * 1024);

    bridge.answer("/api/events", openStream());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.streaming(); }, test::patienceMs));
}

TEST_F(Loops, TheStreamFollowsARedirectOnlyWithinItsServersOrigin) {
    HttpsTestServer other;
    other.answer("/api/events", openStream());
    bridge.answer("/api/events", redirect(other.url(QStringLiteral("api/events"))));
    AppModel& m = startLooping();
    EXPECT_TRUE(asked("/api/events", 2));
    EXPECT_FALSE(m.streaming());
    EXPECT_TRUE(other.requests().empty());

    bridge.answer("/api/stream", openStream());
    bridge.answer("/api/events", redirect(bridge.url(QStringLiteral("api/stream"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.streaming(); }, test::patienceMs));
}

// Quitting while a pass waited for its answer and the stream for its lines left their frames
// behind, which the sanitizer reported at exit.
TEST_F(Loops, EndingTheWorkLeavesNoLoopPassOrRequestBehind) {
    holdWallet();
    bridge.answer("/api/events", openStream());
    bridge.answer("/api/status", ok(answers::status(), 60s));
    AppModel& m = startLooping();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.streaming() && count("/api/status") > 0; },
                                test::patienceMs));
    EXPECT_GT(exchangeCounters().inFlight, 0);

    m.endBackgroundWork();
    // Only the model holds the work's control now.
    EXPECT_EQ(m.backgroundWork().use_count(), 1);
    EXPECT_EQ(exchangeCounters().inFlight, 0);
}

class PriceLoop : public Loops {
  protected:
    void SetUp() override {
        Loops::SetUp();
        bridge.answer("/api/events", openStream());
        bridge.answer("/api/info", ok(answers::info("mainnet")));
        bridge.answer(pricePath, ok({{"USD", 80.125}, {"EUR", 74}}));
    }

    static inline const std::string pricePath = "/api/v1/prices";
};

TEST_F(PriceLoop, OffMainnetThereIsNoPrice) {
    bridge.answer("/api/info", ok(answers::info("regtest")));
    AppModel& m = startLooping();
    ModelAccess(m).setPrice(LTCPrice{8'000, clock.now()});
    ModelAccess(m).setUsdReady(true);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return m.info() && !m.price() && !m.usdReady(); }, test::patienceMs));
    EXPECT_TRUE(quietWhilePolling(pricePath));
    EXPECT_EQ(count(pricePath), 0u);
}

TEST_F(PriceLoop, RenewsAfter300SecondsAndHoldsAStalePriceUnused) {
    AppModel& m = startLooping();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.usdReady(); }, test::patienceMs));
    EXPECT_EQ(m.price(), (LTCPrice{8'013, clock.now()}));
    EXPECT_EQ(count(pricePath), 1u);

    clock.advance(299s);
    EXPECT_TRUE(quietWhilePolling(pricePath));
    clock.advance(1s);
    EXPECT_TRUE(asked(pricePath, 1));
    const QDateTime fetched = clock.now();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.price()->fetched == fetched; }, test::patienceMs));

    // The explorer fails from here on: every round retries, and the old price serves 600 s.
    bridge.answer(pricePath, ScriptedAnswer::json(500, "{}"));
    clock.advance(300s);
    EXPECT_TRUE(asked(pricePath, 3));
    clock.advance(300s);
    QTest::qWait(100);
    EXPECT_TRUE(m.usdReady());
    clock.advance(1s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m.usdReady(); }, test::patienceMs));
    EXPECT_EQ(m.price(), (LTCPrice{8'013, fetched}));
}

TEST_F(PriceLoop, APriceFromTheFutureIsFetchedAgain) {
    AppModel& m = startLooping();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.usdReady(); }, test::patienceMs));
    EXPECT_TRUE(quietWhilePolling(pricePath));
    bridge.answer(pricePath, ok({{"USD", 90}}, 300ms));
    ModelAccess(m).setPrice(LTCPrice{8'013, clock.now().addSecs(60)});
    EXPECT_TRUE(asked(pricePath, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.price()->usdCents == 9'000; }, test::patienceMs));
}

}  // namespace
}  // namespace kesto::test
