#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "services/bridge/api.h"
#include "services/bridge/http_exchange.h"
#include "services/bridge/http_transfer.h"
#include "services/bridge/transport_error.h"
#include "support/https_test_server.h"
#include "support/patience.h"
#include "support/result_of.h"

// Requests that get no answer: each is an APIError with status 0 and "Can't reach the
// bridge: " followed by what went wrong.

namespace kesto {
namespace {

using namespace std::chrono_literals;
using test::HttpsTestServer;
using test::resultOf;
using test::ScriptedAnswer;
using test::thrownBy;
using test::Trust;

// A port on 127.0.0.1 that is held but not listened on, so that no other test's server can
// take it while a connection to it is refused: a free one, or `port` once its listener closed.
class ClosedPort {
  public:
    explicit ClosedPort(int port = 0) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        const int reuse = 1;
        EXPECT_EQ(::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse), 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
    }
    ~ClosedPort() { ::close(socket_); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return port_; }

  private:
    int socket_;
    int port_ = 0;
};

QUrl localUrl(const QString& scheme, int port) {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(scheme).arg(port));
}

TEST(Transport, AnAnswerThatDoesntComeInTimeFails) {
    HttpsTestServer server;
    ScriptedAnswer late = ScriptedAnswer::json(200, R"({"status":"paid"})");
    late.delay = 10s;
    API api(server.url());
    // The first request pays for the handshake, so that the limit meets only the silence.
    server.enqueue(ScriptedAnswer::json(200, R"({"status":"pending"})"));
    resultOf(api.request<PegOutStatus>("api/pegout/t"));
    api.setTimeout(1s);
    server.enqueue(late);
    const auto error = thrownBy<APIError>(api.request<PegOutStatus>("api/pegout/t"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 0);
    EXPECT_EQ(error->message(), "Can't reach the bridge: the request timed out");
}

// An answer that keeps coming, a piece every 150 ms, outlasts the limit without tripping it. The
// limit is far above the pieces' spacing: a busy machine may hold the client's turn back a
// while.
TEST(Transport, TheLimitIsForSilenceNotForTheWholeAnswer) {
    HttpsTestServer server;
    API api(server.url());
    // The first request pays for the handshake, which the limit also covers.
    server.enqueue(ScriptedAnswer::json(200, R"({"status":"pending"})"));
    resultOf(api.request<PegOutStatus>("api/pegout/t"));
    api.setTimeout(5s);

    std::vector<std::string> pieces(40, " ");
    pieces.front() = R"({"status":)";
    pieces.back() = R"("paid"})";
    server.enqueue(ScriptedAnswer::chunked("application/json", pieces, 150ms));
    EXPECT_EQ(resultOf(api.request<PegOutStatus>("api/pegout/t")).status.text(), "paid");
}

TEST(Transport, ARefusedConnectionFails) {
    const ClosedPort closed;
    API api(localUrl("https", closed.port()));
    const auto error = thrownBy<APIError>(api.request<BridgeInfo>("api/info"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 0);
    EXPECT_EQ(error->message(), "Can't reach the bridge: Connection refused");
}

// Only a connection made for the request that never opened proves that nothing of it went
// out: a broadcast that failed so frees its coins at once. Once a connection opened, the
// request may have reached the server, whatever came back.
TEST(Transport, OnlyAConnectionThatNeverOpenedProvesNothingWasSent) {
    const ClosedPort closed;
    HttpsTestServer untrusted(Trust::untrusted);
    HttpsTestServer server;
    server.answer("/api/tx", ScriptedAnswer::rawBytes("", "", 1));
    ScriptedAnswer unanswered = ScriptedAnswer::json(200, R"({"txid":"aa"})");
    unanswered.held = true;
    server.answer("/api/ltc/tx", unanswered);
    server.answer("/api/deposit-address", ScriptedAnswer::json(500, R"({"error":"node down"})"));
    const struct {
        const char* what;
        QUrl base;
        const char* path;
        bool neverSent;
        std::chrono::milliseconds timeout = test::patience;
    } cases[] = {
        {"refused", localUrl("https", closed.port()), "api/tx", true},
        {"no such host", QUrl(QStringLiteral("https://bridge.invalid/")), "api/tx", true},
        {"a failed handshake", untrusted.url(), "api/tx", true},
        {"closed after the request", server.url(), "api/tx", false},
        {"no answer in time", server.url(), "api/ltc/tx", false, 500ms},
        {"an answer that failed", server.url(), "api/deposit-address", false},
    };
    for (const auto& [what, base, path, neverSent, timeout] : cases) {
        SCOPED_TRACE(what);
        API api(base, timeout);
        const auto error =
            thrownBy<APIError>(api.request<PegOutStatus>(path, QJsonObject{{"hex", "00"}}));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->neverSent(), neverSent) << error->message().toStdString();
    }
    server.release();
    EXPECT_TRUE(untrusted.requests().empty());
}

// curl sends a request again, on a new connection, when the connection it kept closes before
// any answer. That connection refused, the request still went out on the first: the refusal
// proves nothing.
TEST(Transport, ARefusedRetryAfterAKeptConnectionClosedMayHaveBeenSent) {
    // A kept connection of an earlier test's, ended, would send the POST on a new one.
    forgetConnections();
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const int port = listener.serverPort();
    std::optional<ClosedPort> gone;
    bool posted = false;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        QTcpSocket* kept = listener.nextPendingConnection();
        QObject::connect(kept, &QTcpSocket::readyRead, [&, kept] {
            if (!kept->readAll().startsWith("POST")) {
                kept->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
                return;
            }
            // Gone with the request read: the port refuses from now on.
            posted = true;
            listener.close();
            gone.emplace(port);
            kept->abort();
        });
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/api/tx").arg(port));
    const TransferLimits limits{1024, test::patience, test::patience};
    EXPECT_EQ(resultOf(exchange(url, limits)).status, 200);

    const auto error = thrownBy<TransportError>(exchange(url, limits, QByteArray("{}")));
    ASSERT_TRUE(error);
    EXPECT_TRUE(posted);
    EXPECT_EQ(error->failure(), TransportFailure::connectionRefused)
        << error->message().toStdString();
    EXPECT_EQ(error->sent(), RequestSent::maybe);
}

TEST(Transport, AServerOfAnUntrustedAuthorityIsRefused) {
    HttpsTestServer server(Trust::untrusted);
    server.answer("/api/info", ScriptedAnswer::json(200, "{}"));
    API api(server.url());
    const auto error = thrownBy<APIError>(api.request<BridgeInfo>("api/info"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 0);
    EXPECT_TRUE(error->message().startsWith("Can't reach the bridge: SSL handshake failed"))
        << error->message().toStdString();
    EXPECT_TRUE(server.requests().empty());
}

// A clock far off made every request fail with a sentence that said nothing of the clock.
TEST(Transport, ACertificateOutsideItsDatesPointsToTheClock) {
    const struct {
        Trust trust;
        const char* message;
    } cases[] = {
        {Trust::notYetValid,
         "Can't reach the bridge: SSL handshake failed: the server's certificate isn't valid "
         "yet, or this computer's clock is behind"},
        {Trust::expired,
         "Can't reach the bridge: SSL handshake failed: the server's certificate has expired, "
         "or this computer's clock is ahead"},
        {Trust::untrusted,
         "Can't reach the bridge: SSL handshake failed: the server's certificate isn't from an "
         "authority this computer trusts"},
    };
    for (const auto& [trust, message] : cases) {
        SCOPED_TRACE(message);
        HttpsTestServer server(trust);
        server.answer("/api/info", ScriptedAnswer::json(200, "{}"));
        API api(server.url());
        const auto error = thrownBy<APIError>(api.request<BridgeInfo>("api/info"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), 0);
        EXPECT_EQ(error->message(), message);
        EXPECT_TRUE(server.requests().empty());
    }
}

// The fault mended: an http server address is refused before anything goes out, not sent in
// the clear.
TEST(Transport, AServerAddressThatIsntHttpsIsRefusedUnsent) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    for (const QString scheme : {"http", "ftp", ""}) {
        SCOPED_TRACE(scheme.toStdString());
        API api(localUrl(scheme, listener.serverPort()), 2s);
        const auto error = thrownBy<APIError>(
            api.request<PegOutStatus>("api/pegout/t", QJsonObject{{"hex", "00"}}));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), 0);
        EXPECT_EQ(error->message(), "Can't reach the bridge: the server address must use https");
    }
    EXPECT_FALSE(listener.hasPendingConnections());
}

TEST(Transport, TheSchemeIsReadWithoutRegardToCase) {
    HttpsTestServer server;
    server.answer("/api/pegout/t", ScriptedAnswer::json(200, R"({"status":"paid"})"));
    API api(localUrl("HTTPS", server.port()));
    EXPECT_EQ(resultOf(api.request<PegOutStatus>("api/pegout/t")).status.text(), "paid");
}

// A server whose certificate is mended is reached again: the failed handshake's verdict is
// not kept for its address. A request in flight elsewhere meanwhile is not cut: the
// connections are let go once it has its answer.
TEST(Transport, AMendedCertificateIsTriedAfreshWithoutCuttingRequestsInFlight) {
    HttpsTestServer other;
    ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"status":"paid"})");
    slow.held = true;
    other.answer("/api/pegout/t", slow);
    API otherApi(other.url(), test::patience);
    QCoro::Task<PegOutStatus> inFlight = otherApi.request<PegOutStatus>("api/pegout/t");
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.heldCount() == 1; }, test::patienceMs));

    auto broken = std::make_unique<HttpsTestServer>(Trust::untrusted);
    const int port = broken->port();
    API api(broken->url());
    EXPECT_TRUE(thrownBy<APIError>(api.request<PegOutStatus>("api/pegout/t")));
    broken.reset();

    HttpsTestServer mended(Trust::trusted, port);
    mended.answer("/api/pegout/t", ScriptedAnswer::json(200, R"({"status":"pending"})"));
    EXPECT_FALSE(inFlight.isReady());
    other.release();
    EXPECT_EQ(resultOf(std::move(inFlight)).status.text(), "paid");
    EXPECT_EQ(resultOf(api.request<PegOutStatus>("api/pegout/t")).status.text(), "pending");
}

// A stream held open (the event stream) is not cut by a failed handshake elsewhere, and the
// mended server is reached all the same.
TEST(Transport, AMendedCertificateIsTriedAfreshWithoutCuttingAStreamHeldOpen) {
    HttpsTestServer events;
    // Open until the test ends, however long the rest takes.
    events.answer("/api/events", ScriptedAnswer::eventStream({"\n"}));
    TransferRequest held = TransferRequest::get(events.url("api/events"));
    held.readBuffer = 1024;
    HttpTransfer stream(held);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.bytesAvailable() > 0; }, test::patienceMs));

    auto broken = std::make_unique<HttpsTestServer>(Trust::untrusted);
    const int port = broken->port();
    API api(broken->url());
    EXPECT_TRUE(thrownBy<APIError>(api.request<PegOutStatus>("api/pegout/t")));
    broken.reset();

    HttpsTestServer mended(Trust::trusted, port);
    mended.answer("/api/pegout/t", ScriptedAnswer::json(200, R"({"status":"pending"})"));
    EXPECT_EQ(resultOf(api.request<PegOutStatus>("api/pegout/t")).status.text(), "pending");
    EXPECT_FALSE(stream.isFinished());
    EXPECT_FALSE(stream.failure());
}

// A server that took the connection and never answered the TLS handshake held the bridge's
// requests for minutes. The request's limit covers the handshake; the stuck connection is
// dropped, and the next request makes a new one.
TEST(Transport, AHandshakeThatNeverEndsFailsAtTheLimitAndTheNextRequestConnectsAnew) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> accepted;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        while (listener.hasPendingConnections())
            accepted.push_back(listener.nextPendingConnection());
    });
    // A short limit in place of the 30 s, which it stands for.
    API api(localUrl("https", listener.serverPort()), 300ms);
    for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const auto error = thrownBy<APIError>(api.request<BridgeStatus>("api/status"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), 0);
        EXPECT_EQ(error->message(), "Can't reach the bridge: the connection timed out");
        ASSERT_TRUE(QTest::qWaitFor([&] { return accepted.size() == attempt; }, test::patienceMs));
        QTcpSocket* stuck = accepted.back();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return stuck->state() == QAbstractSocket::UnconnectedState; }, test::patienceMs));
        // It got a ClientHello and never anything after it.
        EXPECT_GT(stuck->bytesAvailable(), 0);
    }
}

// The limit of an exchange of its own, without the API (the price, the explorer), covers the
// handshake too.
TEST(Transport, AnExchangesLimitCoversTheHandshake) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const TransferLimits limits{1024, 300ms, 120s};
    const auto error =
        thrownBy<TransportError>(exchange(localUrl("https", listener.serverPort()), limits));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->failure(), TransportFailure::timedOut);
    EXPECT_EQ(error->message(), "the connection timed out");
}

// A server may drop a connection it kept alive at any time, after an idle while or a number of
// requests, with TLS's close and then the socket's. This makes `count` connections at once,
// each dropped so after its answer, and leaves them to the client as kept alive.
void keepDroppedConnections(HttpsTestServer& server, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        ScriptedAnswer answer =
            ScriptedAnswer::closingKeptConnection(R"({"kestoHeight":0,"litecoinHeight":0})");
        // Held until all are out, so that each has a connection of its own.
        answer.held = true;
        server.enqueue(std::move(answer));
    }
    std::vector<std::unique_ptr<HttpTransfer>> transfers;
    for (std::size_t i = 0; i < count; ++i) {
        transfers.push_back(
            std::make_unique<HttpTransfer>(TransferRequest::get(server.url("api/status"))));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == count; }, test::patienceMs));
    server.release();
    const auto allEnded = [&] {
        return server.rawConnectionsEnded() == count &&
               std::all_of(transfers.begin(), transfers.end(),
                           [](const auto& transfer) { return transfer->isFinished(); });
    };
    ASSERT_TRUE(QTest::qWaitFor(allEnded, test::patienceMs));
    for (const auto& transfer : transfers) EXPECT_EQ(transfer->status(), 200);
}

std::size_t requestsFor(const HttpsTestServer& server, const std::string& method,
                        const std::string& path) {
    const std::vector<test::RecordedRequest> requests = server.requests();
    return static_cast<std::size_t>(
        std::count_if(requests.begin(), requests.end(), [&](const test::RecordedRequest& request) {
            return request.method == method && request.path == path;
        }));
}

// curl takes a connection whose TLS close is waiting for one alive, sends a GET again on the
// next connection it kept, and gives up after five of them.
TEST(KeptConnections, AGetIsAnsweredWhenEveryConnectionKeptWasDropped) {
    HttpsTestServer server;
    server.answer("/api/status",
                  ScriptedAnswer::json(200, R"({"kestoHeight":1,"litecoinHeight":2})"));
    keepDroppedConnections(server, 8);
    API api(server.url());
    EXPECT_EQ(resultOf(api.request<BridgeStatus>("api/status")).kestoHeight, 1);
    EXPECT_EQ(requestsFor(server, "GET", "/api/status"), 9u);
}

// A POST goes once, so it must not go on a connection the server has dropped.
TEST(KeptConnections, APostGoesOnceOnALiveConnectionWhenTheKeptOnesWereDropped) {
    HttpsTestServer server;
    server.answer("/api/tx", ScriptedAnswer::json(200, R"({"txid":"aa"})"));
    keepDroppedConnections(server, 2);
    API api(server.url());
    EXPECT_EQ(resultOf(api.broadcast("00", Network::kesto)), "aa");
    EXPECT_EQ(requestsFor(server, "POST", "/api/tx"), 1u);
}

}  // namespace
}  // namespace kesto
