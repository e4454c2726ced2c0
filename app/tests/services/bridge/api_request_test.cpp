/*
 * Sends requests through API to a local HTTPS server that answers from a script and records what
 * it got, then compares the recorded method, target, header and body with exact texts. The server
 * tests script their answers first, because a request needs one waiting, then run each request to
 * its end with resultOf before they read server.requests(). The URL joining is also checked on its
 * own, without a server. The last test leaves one request unanswered on purpose while others run
 * and the base changes.
 */
#include <gtest/gtest.h>

#include "services/bridge/api.h"
#include "support/https_test_server.h"
#include "support/patience.h"
#include "support/result_of.h"

// What goes out: the URL below the base, the method, the header and the body.

namespace kesto {
namespace {

using namespace std::chrono_literals;
using test::HttpsTestServer;
using test::resultOf;
using test::ScriptedAnswer;

TEST(JoinedUrl, PutsThePathBelowTheBasesOwnPathWithOneSlash) {
    const struct {
        const char* base;
        const char* path;
        const char* joined;
    } cases[] = {
        {"https://bridge.example", "api/info", "https://bridge.example/api/info"},
        {"https://bridge.example/", "api/info", "https://bridge.example/api/info"},
        {"https://bridge.example/kesto", "api/info", "https://bridge.example/kesto/api/info"},
        {"https://bridge.example/kesto/", "api/info", "https://bridge.example/kesto/api/info"},
        {"https://bridge.example:8443/a/b", "api/ltc/scan/x1",
         "https://bridge.example:8443/a/b/api/ltc/scan/x1"},
        // A value never reaches the query or the fragment, nor leaves its segment but by "/".
        {"https://bridge.example", "api/address/a b?c=1#d",
         "https://bridge.example/api/address/a%20b%3Fc%3D1%23d"},
        {"https://bridge.example/my%20bridge", "api/info",
         "https://bridge.example/my%20bridge/api/info"},
    };
    for (const auto& c : cases) {
        // Both sides are compared fully encoded, so an escape shows as it would be sent. In "a
        // b?c=1#d" the space, "?", "=" and "#" all come out escaped, while the "%20" already in a
        // base stays "%20" and isn't escaped again.
        EXPECT_EQ(joinedUrl(QUrl(c.base), QString::fromUtf8(c.path)).toString(QUrl::FullyEncoded),
                  c.joined)
            << c.base << " + " << c.path;
    }
}

TEST(Requests, GoBelowTheBasePathOnTheWire) {
    HttpsTestServer server;
    for (const QString base : {"", "bridge", "bridge/", "a/b/"}) {
        SCOPED_TRACE(base.toStdString());
        // An enqueued answer names no path, so the same line serves all four bases, whose targets
        // differ.
        server.enqueue(ScriptedAnswer::json(200, R"({"status":"paid"})"));
        API api(server.url(base));
        resultOf(api.request<PegOutStatus>("api/pegout/t1"));
        // The expected prefix gets a slash only where the base lacks one: "bridge" becomes
        // "bridge/" and the target "/bridge/api/pegout/t1", while "" stays empty and gives
        // "/api/pegout/t1".
        const QString prefix = base.isEmpty() || base.endsWith('/') ? base : base + '/';
        // One server lives through the whole loop and its record grows with each round, so the
        // latest request is the one at the back.
        EXPECT_EQ(server.requests().back().target, '/' + prefix.toStdString() + "api/pegout/t1");
    }
}

TEST(Requests, WithoutABodyAreBareGets) {
    HttpsTestServer server;
    server.answer("/api/status",
                  ScriptedAnswer::json(200, R"({"kestoHeight":5,"litecoinHeight":7})"));
    API api(server.url());
    EXPECT_EQ(resultOf(api.request<BridgeStatus>("api/status")).litecoinHeight, 7);
    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "GET");
    // An absent header reads as nullopt, which tells it apart from one sent with an empty value.
    EXPECT_EQ(sent.header("Content-Type"), std::nullopt);
    EXPECT_EQ(sent.body, "");
}

TEST(Requests, WithABodyArePostsOfCompactJson) {
    HttpsTestServer server;
    server.answer("/api/ltc/scan", ScriptedAnswer::json(200, R"({"id":"s1"})"));
    API api(server.url());
    const ScanRequest scan{{"ltc1qa", "LZ9b"}};
    // AnyCodable takes whatever JSON comes back, so this test depends on what was sent and not on
    // the shape of the answer.
    resultOf(api.request<AnyCodable>("api/ltc/scan", scan.toJson()));
    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.body, R"({"addresses":["ltc1qa","LZ9b"]})");
}

TEST(Requests, TheNamedOperationsSendTheirBodies) {
    HttpsTestServer server;
    server.answer("/api/ltc/watch", ScriptedAnswer::json(200, "{}"));
    server.answer("/api/tx", ScriptedAnswer::json(200, R"({"txid":"t"})"));
    server.answer("/api/ltc/tx", ScriptedAnswer::json(200, R"({"txid":"t"})"));
    server.answer("/api/deposit-address", ScriptedAnswer::json(200, R"({"depositAddress":"d"})"));
    API api(server.url());
    resultOf(api.watch("ltc1qown"));
    resultOf(api.broadcast("0200", Network::kesto));
    resultOf(api.broadcast("0201", Network::litecoin));
    resultOf(api.depositAddress("ltc1qown"));

    // In the order of the calls above. Each call was run to its end before the next, so request i
    // belongs to row i. The two broadcasts differ in path by network, not in the form of the body.
    const std::pair<std::string, std::string> expected[] = {
        {"/api/ltc/watch", R"({"address":"ltc1qown"})"},
        {"/api/tx", R"({"hex":"0200"})"},
        {"/api/ltc/tx", R"({"hex":"0201"})"},
        {"/api/deposit-address", R"({"address":"ltc1qown"})"},
    };
    const auto sent = server.requests();
    // The loop indexes `expected` by the number of requests sent, so a surplus request has to stop
    // the test here.
    ASSERT_EQ(sent.size(), std::size(expected));
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].method, "POST");
        EXPECT_EQ(sent[i].target, expected[i].first);
        EXPECT_EQ(sent[i].header("Content-Type"), "application/json");
        EXPECT_EQ(sent[i].body, expected[i].second);
    }
}

// Requests interleave: a slow answer holds up nothing, and a request reads the base once,
// when it starts.
TEST(Requests, InterleaveAndKeepTheBaseTheyStartedWith) {
    HttpsTestServer first;
    HttpsTestServer second;
    ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"status":"slow"})");
    slow.held = true;
    first.answer("/api/pegout/slow", slow);
    first.answer("/api/pegout/fast", ScriptedAnswer::json(200, R"({"status":"fast"})"));
    second.answer("/api/pegout/fast", ScriptedAnswer::json(200, R"({"status":"second"})"));

    // The held answer is silent for as long as the others take.
    API api(first.url(), test::patience);
    // Started but not waited for: it stays pending on the first server while the next two requests
    // run to their end.
    QCoro::Task<PegOutStatus> slowRequest = api.request<PegOutStatus>("api/pegout/slow");
    EXPECT_EQ(resultOf(api.request<PegOutStatus>("api/pegout/fast")).status.text(), "fast");
    api.setBase(second.url());
    EXPECT_EQ(resultOf(api.request<PegOutStatus>("api/pegout/fast")).status.text(), "second");
    // Still pending after the base has changed; its answer can come only from the first server's
    // release below.
    EXPECT_FALSE(slowRequest.isReady());
    first.release();
    EXPECT_EQ(resultOf(std::move(slowRequest)).status.text(), "slow");
    // The first server saw the slow and one fast request, the second a single fast one, so
    // changing the base didn't send the slow request again.
    EXPECT_EQ(first.requests().size(), 2u);
    EXPECT_EQ(second.requests().size(), 1u);
}

}  // namespace
}  // namespace kesto
