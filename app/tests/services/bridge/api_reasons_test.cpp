#include <gtest/gtest.h>

#include <QJsonObject>

#include "services/bridge/api.h"
#include "support/https_test_server.h"
#include "support/patience.h"
#include "support/result_of.h"

// A failed request says what was wrong with the bridge's answer, or with the bridge, in words
// of its own; and the requests that move coins go out once, whatever the connection does.

namespace kesto {
namespace {

using test::Handshake;
using test::HttpsTestServer;
using test::resultOf;
using test::ScriptedAnswer;
using test::thrownBy;
using test::Trust;

// Each said only "SSL handshake failed", or that the certificate wasn't trusted.
TEST(Reasons, ARefusedHandshakeSaysWhatWasWrongWithTheServer) {
    const struct {
        const char* server;
        std::function<std::unique_ptr<HttpsTestServer>()> make;
        QString message;
    } cases[] = {
        {"of an untrusted authority",
         [] { return std::make_unique<HttpsTestServer>(Trust::untrusted); },
         "Can't reach the bridge: SSL handshake failed: the server's certificate isn't from an "
         "authority this computer trusts"},
        {"speaking TLS 1.0 alone",
         [] { return std::make_unique<HttpsTestServer>(Handshake::tls10Only); },
         "Can't reach the bridge: SSL handshake failed: the server offers only TLS versions "
         "older than 1.2"},
        {"with a 1024-bit RSA key",
         [] { return std::make_unique<HttpsTestServer>(Handshake::rsa1024Key); },
         "Can't reach the bridge: SSL handshake failed: the server's key is too weak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        const std::unique_ptr<HttpsTestServer> server = c.make();
        server->answer("/api/status", ScriptedAnswer::json(200, "{}"));
        API api(server->url());
        const auto error = thrownBy<APIError>(api.request<BridgeStatus>("api/status"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), 0);
        EXPECT_EQ(error->message(), c.message);
        EXPECT_TRUE(server->requests().empty());
    }
}

// "the answer is empty" and "garbage at the end…" stood under "Not connected" without saying
// whose answer it was.
TEST(Reasons, AnAnswerThatIsntJsonNamesTheBridgesAnswerAndItsStatus) {
    HttpsTestServer server;
    API api(server.url());
    const struct {
        ScriptedAnswer answer;
        QString message;
    } cases[] = {
        {ScriptedAnswer::json(204, R"({"kestoHeight":1})"),
         "the bridge's answer (status 204) is empty"},
        {ScriptedAnswer::json(200, R"({"kestoHeight":1,"litecoinHeight":2} trailing)"),
         "the bridge's answer (status 200) is not JSON: garbage at the end of the document at "
         "byte 37"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        server.enqueue(c.answer);
        const auto error = thrownBy<DecodingError>(api.request<BridgeStatus>("api/status"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), c.message);
    }
    // A status outside success keeps the general sentence that names it.
    server.enqueue(ScriptedAnswer::bytes(304, ""));
    const auto error = thrownBy<APIError>(api.request<BridgeStatus>("api/status"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "request failed (304)");
}

// A 101 nobody asked for left the request reading a "body" until the time-out, then saying
// "the request timed out". The server here keeps the connection open for as long as the test
// runs, so only the 101 itself can end the request.
TEST(Reasons, AnUnaskedSwitchOfProtocolsEndsTheRequestAtOnce) {
    HttpsTestServer server;
    ScriptedAnswer switched =
        ScriptedAnswer::rawBytes("HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n", "", 1);
    switched.rawStaysOpen = true;
    server.enqueue(switched);
    API api(server.url(), test::patience * 2);
    const auto error = thrownBy<APIError>(api.request<BridgeStatus>("api/status"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 0);
    EXPECT_EQ(error->message(),
              "Can't reach the bridge: the server switched protocols unasked (101)");
}

// When a kept-alive connection closed with no answer, curl sent the broadcast again on a new
// connection. Each POST here finds a connection kept alive by the GET before it, and the server
// closes the connection that carries the POST without a word.
TEST(PostsGoOnce, APostWhoseConnectionClosesUnansweredIsNotSentAgain) {
    HttpsTestServer server;
    server.answer("/api/status",
                  ScriptedAnswer::json(200, R"({"kestoHeight":1,"litecoinHeight":2})"));
    server.answer("/api/tx", ScriptedAnswer::json(200, R"({"txid":"aa"})"));
    server.answer("/api/ltc/scan", ScriptedAnswer::json(200, R"({"id":"s1"})"));
    API api(server.url());
    const auto posts = [&](const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : server.requests()) {
            if (request.method == "POST" && request.path == path) ++count;
        }
        return count;
    };

    resultOf(api.request<BridgeStatus>("api/status"));
    server.enqueue(ScriptedAnswer::rawBytes("", "", 1));
    const auto broadcast = thrownBy<APIError>(api.broadcast("00", Network::kesto));
    ASSERT_TRUE(broadcast);
    EXPECT_EQ(broadcast->message(),
              "Can't reach the bridge: the connection closed before the answer was whole");
    EXPECT_EQ(posts("/api/tx"), 1u);

    resultOf(api.request<BridgeStatus>("api/status"));
    server.enqueue(ScriptedAnswer::rawBytes("", "", 1));
    QJsonObject scan;
    scan.insert(QStringLiteral("addresses"), QJsonArray{QStringLiteral("ltc1q")});
    EXPECT_TRUE(thrownBy<APIError>(api.request<QString>("api/ltc/scan", scan)));
    EXPECT_EQ(posts("/api/ltc/scan"), 1u);

    // The connection the GETs keep alive still serves them.
    EXPECT_EQ(resultOf(api.request<BridgeStatus>("api/status")).kestoHeight, 1);
}

}  // namespace
}  // namespace kesto
