#include <gtest/gtest.h>

#include <QTest>

#include <functional>

#include "services/bridge/api.h"
#include "services/bridge/http_exchange.h"
#include "services/bridge/http_transfer.h"
#include "services/bridge/price.h"
#include "services/bridge/transport_error.h"
#include "support/https_test_server.h"
#include "support/patience.h"
#include "support/result_of.h"

// Every request is bounded: in the size of its answer, checked as the bytes arrive, in the
// time the whole of it takes, and to the origin of the server it was sent to.

namespace kesto {
namespace {

using namespace std::chrono_literals;
using test::HttpsTestServer;
using test::resultOf;
using test::ScriptedAnswer;
using test::thrownBy;

constexpr std::size_t piece = 64 * 1024;

// A 200 whose `json` is followed by `pieces` times 64 KiB of white space, which JSON allows;
// endless when `pieces` is 0.
ScriptedAnswer padded(const std::string& json, std::size_t pieces) {
    return ScriptedAnswer::repeating("application/json", json, std::string(piece, ' '), pieces);
}

ScriptedAnswer redirect(const QUrl& to) {
    return ScriptedAnswer::redirect(to.toString().toStdString());
}

template <class T>
QCoro::Task<> settled(QCoro::Task<T> request) {
    co_await std::move(request);
}

struct BoundCase {
    const char* what;
    std::string path;  // as the server sees it
    std::string json;
    std::size_t pieces;
    std::function<QCoro::Task<>(API&)> request;
    bool tooLarge;
};

TEST(AnswerLimits, ListsMayTake16MiBAndEveryOtherAnswer1MiB) {
    const std::string view =
        R"({"address":"A","confirmed":"1","pending":"0","utxos":[],"history":[]})";
    const std::vector<BoundCase> cases = {
        {"status below 1 MiB", "/api/status", R"({"kestoHeight":5,"litecoinHeight":7})", 15,
         [](API& api) { return settled(api.request<BridgeStatus>("api/status")); }, false},
        {"status above 1 MiB", "/api/status", R"({"kestoHeight":5,"litecoinHeight":7})", 17,
         [](API& api) { return settled(api.request<BridgeStatus>("api/status")); }, true},
        {"withdrawal above 1 MiB", "/api/pegout/t", R"({"status":"paid"})", 17,
         [](API& api) { return settled(api.request<PegOutStatus>("api/pegout/t")); }, true},
        {"KESTO address view above 1 MiB", "/api/address/A", view, 24,
         [](API& api) { return settled(api.addressView("A", Network::kesto)); }, false},
        {"deposits above 1 MiB", "/api/deposits/A", "[]", 24,
         [](API& api) { return settled(api.request<std::vector<DepositEntry>>("api/deposits/A")); },
         false},
        {"scan above 1 MiB", "/api/ltc/scan/s", R"({"status":"done"})", 24,
         [](API& api) { return settled(api.request<ScanStatus>("api/ltc/scan/s")); }, false},
        {"raw transaction above 1 MiB", "/api/ltc/rawtx/t", R"({"hex":"00"})", 24,
         [](API& api) { return settled(api.rawTransaction("t", Network::litecoin)); }, false},
        {"Litecoin address view above 16 MiB", "/api/ltc/address/A", view, 257,
         [](API& api) { return settled(api.addressView("A", Network::litecoin)); }, true},
        {"an answer without end", "/api/address/A", view, 0,
         [](API& api) { return settled(api.addressView("A", Network::kesto)); }, true},
    };
    HttpsTestServer server;
    // Bounded in size alone: 16 MiB through a busy machine may take longer than a request may.
    API api(server.url(), test::patience);
    api.setDeadline(test::patience);
    for (const BoundCase& bound : cases) {
        SCOPED_TRACE(bound.what);
        server.answer(bound.path, padded(bound.json, bound.pieces));
        const quint64 cutOff = exchangeCounters().tooLarge;
        if (bound.tooLarge) {
            const auto error = thrownBy<APIError>(bound.request(api));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->status(), 0);
            EXPECT_EQ(error->message(), "Can't reach the bridge: the answer was too large");
            EXPECT_EQ(exchangeCounters().tooLarge, cutOff + 1);
        } else {
            resultOf(bound.request(api));
            EXPECT_EQ(exchangeCounters().tooLarge, cutOff);
        }
        // Never more than the limit is held, whatever the server sends.
        EXPECT_LE(exchangeCounters().mostBytesHeld, API::AnswerLimits{}.list);
    }
}

// A failed answer's body is bounded as a successful one's is: its "error" text is read from it
// whole, and only then cut for the screen.
TEST(AnswerLimits, AFailedAnswerIsBoundedAsASuccessfulOneIs) {
    HttpsTestServer server;
    API api(server.url());
    api.setAnswerLimits({64 * 1024, 64 * 1024});
    const std::string text(100 * 1024, 'e');
    ScriptedAnswer failed = ScriptedAnswer::json(500, R"({"error":")" + text + R"("})");
    server.answer("/api/status", failed);
    const auto error = thrownBy<APIError>(api.request<BridgeStatus>("api/status"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 0);
    EXPECT_EQ(error->message(), "Can't reach the bridge: the answer was too large");
}

// A 400 MiB status once raised the program to a 2.4 GB peak.
TEST(AnswerLimits, AnAnnouncedLengthBeyondTheLimitFailsBeforeTheBody) {
    HttpsTestServer server;
    API api(server.url());
    api.setAnswerLimits({64 * 1024, 64 * 1024});
    server.answer("/api/status", ScriptedAnswer::json(200, std::string(256 * 1024, ' ')));
    const qint64 held = exchangeCounters().mostBytesHeld;
    const auto error = thrownBy<APIError>(api.request<BridgeStatus>("api/status"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Can't reach the bridge: the answer was too large");
    EXPECT_EQ(exchangeCounters().mostBytesHeld, held);
}

TEST(AnswerLimits, TheExplorersAnswersAreBoundedToo) {
    HttpsTestServer explorer;
    explorer.answer("/tx/hex", padded("00", 0));
    API api(QUrl(QStringLiteral("https://bridge.invalid/")));
    api.setAnswerLimits({256 * 1024, 1024});
    const auto text = thrownBy<TransportError>(api.fetchText(explorer.url("tx/hex")));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->message(), "the answer was too large");

    explorer.answer("/api/v1/prices", padded(R"({"USD":80})", 17));
    const auto price = thrownBy<TransportError>(fetchPrice(explorer.url()));
    ASSERT_TRUE(price);
    EXPECT_EQ(price->message(), "the answer was too large");
}

// Headers that would never end, as the bridge could send them.
struct HeaderFlood {
    const char* what;
    test::ScriptedAnswer answer;
};

std::vector<HeaderFlood> headerFloods() {
    const std::string status = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    return {
        {"header lines without end",
         ScriptedAnswer::rawBytes(status, "X-Filler: " + std::string(100, 'a') + "\r\n", 0)},
        {"one 64 MiB header line",
         ScriptedAnswer::rawBytes(status + "X-Long: ", std::string(piece, 'a'), 1024)},
        {"100,000 headers", ScriptedAnswer::rawBytes(status, "X-N: 1\r\n", 100'000)},
        {"a status line without end",
         ScriptedAnswer::rawBytes("HTTP/1.1 200 ", std::string(piece, 'a'), 0)},
    };
}

// What the client may have let the server write before it hung up: what it took and what
// the loopback's buffers hold, far less than any flood.
constexpr std::size_t sentBeforeTheEnd = 32 * 1024 * 1024;

// Header lines that never ended once grew the program by gigabytes: the 1 MiB and 16 MiB
// limits counted only the body.
TEST(HeaderLimits, AHeaderBlockWithoutEndFailsAsTooLargeHavingTakenABoundedPiece) {
    for (const HeaderFlood& flood : headerFloods()) {
        SCOPED_TRACE(flood.what);
        HttpsTestServer server;
        server.answer("/api/status", flood.answer);
        API api(server.url());
        const quint64 cutOff = exchangeCounters().tooLarge;
        const auto error = thrownBy<APIError>(api.request<BridgeStatus>("api/status"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), 0);
        EXPECT_EQ(error->message(), "Can't reach the bridge: the answer was too large");
        EXPECT_EQ(exchangeCounters().tooLarge, cutOff + 1);
        EXPECT_LT(server.rawBytesSent(), sentBeforeTheEnd);
    }
}

// A request as the event stream makes it.
TransferRequest streamRequest(const QUrl& url) {
    TransferRequest request = TransferRequest::get(url);
    request.readBuffer = 64 * 1024;
    request.compressed = false;
    return request;
}

// The event stream has no bound on its body, which may run for ever: its headers are bounded
// all the same.
TEST(HeaderLimits, BoundTheEventStreamToo) {
    for (const HeaderFlood& flood : headerFloods()) {
        SCOPED_TRACE(flood.what);
        HttpsTestServer server;
        server.answer("/api/events", flood.answer);
        HttpTransfer stream(streamRequest(server.url("api/events")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return stream.isFinished(); }, test::patienceMs));
        ASSERT_TRUE(stream.failure());
        EXPECT_EQ(stream.failure()->message(), "the answer was too large");
        EXPECT_FALSE(stream.status());
        EXPECT_LE(stream.answerBytesTaken(), headerBlockLimit);
        EXPECT_LT(server.rawBytesSent(), sentBeforeTheEnd);
    }
}

// The headers count toward the answer's limit with its body.
TEST(HeaderLimits, CountTowardTheAnswersLimit) {
    HttpsTestServer server;
    API api(server.url());
    api.setAnswerLimits({8 * 1024, 8 * 1024});
    const std::string status = R"({"kestoHeight":5,"litecoinHeight":7})";
    ScriptedAnswer padded = ScriptedAnswer::json(200, status + std::string(4 * 1024, ' '));
    server.answer("/api/status", padded);
    EXPECT_EQ(resultOf(api.request<BridgeStatus>("api/status")).litecoinHeight, 7);

    padded.headers.emplace_back("X-Pad", std::string(6 * 1024, 'a'));
    server.answer("/api/status", padded);
    const auto error = thrownBy<APIError>(api.request<BridgeStatus>("api/status"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Can't reach the bridge: the answer was too large");
}

// A 200 sent at a byte a second never stood still long enough to time out.
TEST(Deadline, AnAnswerThatDripsFailsAtTheDeadline) {
    HttpsTestServer server;
    API api(server.url(), 5s);
    // The first request pays for the handshake, so that the deadline meets only the drip.
    server.enqueue(ScriptedAnswer::json(200, R"({"kestoHeight":5,"litecoinHeight":7})"));
    resultOf(api.request<BridgeStatus>("api/status"));
    api.setDeadline(1s);
    server.answer("/api/status", ScriptedAnswer::chunked("application/json",
                                                         std::vector<std::string>(400, " "), 50ms));
    const quint64 before = exchangeCounters().pastDeadline;
    const auto error = thrownBy<APIError>(api.request<BridgeStatus>("api/status"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 0);
    EXPECT_EQ(error->message(), "Can't reach the bridge: the request timed out");
    EXPECT_EQ(exchangeCounters().pastDeadline, before + 1);
    // Cut off long before its end.
    EXPECT_LT(server.chunkedBytesSent(), 200u);
    EXPECT_EQ(exchangeCounters().inFlight, 0);
}

// A redirect from the bridge to another host was followed without a word.
TEST(Redirects, AreFollowedOnlyWithinTheServersOwnOrigin) {
    HttpsTestServer server;
    HttpsTestServer other;
    const std::string status = R"({"kestoHeight":5,"litecoinHeight":7})";
    server.answer("/api/moved", ScriptedAnswer::json(200, status));
    other.answer("/api/status", ScriptedAnswer::json(200, status));
    API api(server.url());

    server.answer("/api/status", redirect(server.url(QStringLiteral("api/moved"))));
    EXPECT_EQ(resultOf(api.request<BridgeStatus>("api/status")).litecoinHeight, 7);

    for (const QUrl& elsewhere :
         {other.url(QStringLiteral("api/status")),
          QUrl(QStringLiteral("http://127.0.0.1:%1/api/moved").arg(server.port())),
          QUrl(QStringLiteral("https://localhost:%1/api/moved").arg(server.port()))}) {
        SCOPED_TRACE(elsewhere.toString().toStdString());
        server.answer("/api/status", redirect(elsewhere));
        const auto error = thrownBy<APIError>(api.request<BridgeStatus>("api/status"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), 0);
        EXPECT_TRUE(error->message().startsWith(QStringLiteral("Can't reach the bridge: ")))
            << error->message().toStdString();
    }
    server.answer("/tx/hex", redirect(other.url(QStringLiteral("tx/hex"))));
    EXPECT_TRUE(thrownBy<TransportError>(api.fetchText(server.url(QStringLiteral("tx/hex")))));
    EXPECT_TRUE(other.requests().empty());
    std::size_t moved = 0;
    for (const test::RecordedRequest& request : server.requests()) {
        moved += request.path == "/api/moved";
    }
    EXPECT_EQ(moved, 1u);
}

}  // namespace
}  // namespace kesto
