/*
 * Each test scripts a server inside its own process, sends it a request and turns the event loop
 * until the reply or the server's count of open streams reaches the expected state. The script is
 * set before the request goes out, since a path without one is answered with a 404. The waits are
 * bounded, so a stream that never ends fails a test instead of hanging it. In each test the
 * manager is declared before its replies and so outlives the handles to them.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTest>

#include <memory>

#include "support/https_test_server.h"
#include "support/patience.h"

// Tried with Qt's own client, told to trust the test authority. The test server's streamed answers,
// which the event stream's tests lean on: chunks as the script or the test sends them, an answer
// that stays open, and an end on either side.

namespace kesto {
namespace {

using namespace std::chrono_literals;
using test::HttpsTestServer;
using test::ScriptedAnswer;

// Qt asks that a reply be deleted through the event loop, not directly, because it may still have
// signals under way.
struct ReplyDelete {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using Reply = std::unique_ptr<QNetworkReply, ReplyDelete>;

// A request of Qt's client that trusts the test servers' authority besides the system's.
QNetworkRequest requestTo(const QUrl& url) {
    // Read once and kept for the whole process, as loading the system's authorities for each
    // request would be repeated work.
    static const QList<QSslCertificate> trusted =
        QSslConfiguration::systemCaCertificates() +
        QSslCertificate::fromPath(HttpsTestServer::trustedAuthorityFile());
    // A copy, so the extra authority is trusted by this request alone and Qt's default stays as it
    // was.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(trusted);
    QNetworkRequest request(url);
    request.setSslConfiguration(tls);
    return request;
}

// Everything the reply has given so far.
struct Received {
    // The lambda holds this object's address, so a Received has to stay where it was made and be
    // gone before the reply is.
    explicit Received(QNetworkReply& reply) {
        QObject::connect(&reply, &QNetworkReply::readyRead, &context, [this, &reply] {
            text += reply.readAll();
            ++reads;
        });
    }
    QObject context;  // ends the connection with this object
    QByteArray text;
    // Counts readyRead signals, which lets a test tell whether text came in one piece or in
    // several.
    int reads = 0;
};

TEST(TestServerStreams, CarryScriptedAndPushedChunksWhileOpen) {
    QNetworkAccessManager manager;
    HttpsTestServer server;
    server.answer("/api/events", ScriptedAnswer::eventStream({"data: one\n", ": keep-alive\n"}));
    Reply reply(manager.get(requestTo(server.url("api/events"))));
    Received received(*reply);
    ASSERT_TRUE(server.waitForOpenStreams(1, 10s));
    // Both scripted chunks together: 10 bytes for "data: one\n" and 13 for ": keep-alive\n".
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.text.size() == 23; }, test::patienceMs));
    EXPECT_EQ(received.text, "data: one\n: keep-alive\n");

    // A line split across two reads.
    server.push("da");
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.text.endsWith("da"); }, test::patienceMs));
    // Taken once "da" has arrived, so a higher count later proves that the rest of the line came
    // in a read of its own.
    const int readsBefore = received.reads;
    server.push("ta: two\n");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return received.text.endsWith("data: two\n"); }, test::patienceMs));
    EXPECT_GT(received.reads, readsBefore);
    EXPECT_FALSE(reply->isFinished());

    // An end made by the server must look like a complete answer: no error and status 200.
    server.closeStreams();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, test::patienceMs));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(server.openStreamCount(), 0u);
}

// The stream has no chunks, so the server must notice the hang-up without anything scripted to
// send.
TEST(TestServerStreams, NoticeAClientThatHangsUp) {
    QNetworkAccessManager manager;
    HttpsTestServer server;
    server.answer("/api/events", ScriptedAnswer::eventStream({}));
    Reply reply(manager.get(requestTo(server.url("api/events"))));
    ASSERT_TRUE(server.waitForOpenStreams(1, 10s));
    reply->abort();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openStreamCount() == 0; }, test::patienceMs));
}

// The server is held by pointer so that it can be destroyed while a stream is open. Only that the
// reply ends is checked, not whether it ends with an error.
TEST(TestServerStreams, EndWhenTheServerStops) {
    QNetworkAccessManager manager;
    auto server = std::make_unique<HttpsTestServer>();
    server->answer("/api/events", ScriptedAnswer::eventStream({"data: one\n"}));
    Reply reply(manager.get(requestTo(server->url("api/events"))));
    ASSERT_TRUE(server->waitForOpenStreams(1, 10s));
    server.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, test::patienceMs));
}

TEST(TestServerStreams, SendChunksAfterTheirDelayAndEnd) {
    QNetworkAccessManager manager;
    HttpsTestServer server;
    server.answer("/slow", ScriptedAnswer::chunked("", {"a", "b", "c"}, 100ms));
    Reply reply(manager.get(requestTo(server.url("slow"))));
    Received received(*reply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, test::patienceMs));
    // Takes what the signal handler has read plus whatever is still in the reply, so the check
    // holds however the chunks were grouped.
    EXPECT_EQ(received.text + reply->readAll(), "abc");
    EXPECT_EQ(server.openStreamCount(), 0u);
}

// A queued answer is used up by one request, while an answer by path serves again and again: hence
// 202 once, then 201 twice.
TEST(TestServerScripts, AnswerFromTheQueueFirstThenByPathAndRecordTheRequest) {
    QNetworkAccessManager manager;
    HttpsTestServer server;
    server.answer("/p", ScriptedAnswer::bytes(201, "by path"));
    server.enqueue(ScriptedAnswer::bytes(202, "queued"));
    // The query is no part of the match: "/p?x=1" finds the script for "/p", and the record keeps
    // both forms.
    QNetworkRequest post = requestTo(server.url("p?x=1"));
    post.setRawHeader("X-Test", "yes");
    const std::pair<int, QByteArray> expected[] = {
        {202, "queued"}, {201, "by path"}, {201, "by path"}};
    for (const auto& [status, body] : expected) {
        Reply reply(manager.post(post, QByteArray("hello")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, test::patienceMs));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        EXPECT_EQ(reply->readAll(), body);
    }
    Reply unscripted(manager.get(requestTo(server.url("q"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unscripted->isFinished(); }, test::patienceMs));
    EXPECT_EQ(unscripted->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    EXPECT_EQ(unscripted->readAll(), R"({"error":"nothing scripted for /q"})");

    const auto requests = server.requests();
    // Three posts and the unscripted get: a request answered with 404 is recorded too.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/p?x=1");
    EXPECT_EQ(requests[0].path, "/p");
    // Sent as "X-Test" and found in lower case.
    EXPECT_EQ(requests[0].header("x-test"), "yes");
    EXPECT_EQ(requests[0].body, "hello");
    EXPECT_EQ(requests[3].method, "GET");
}

}  // namespace
}  // namespace kesto
