#include "services/bridge/http_exchange.h"
#include "support/bridge_answers.h"
#include "support/https_test_server.h"
#include "support/model_test.h"
#include "support/patience.h"
#include "support/qt_message_watch.h"
#include "support/scripted_answers.h"

// A pass that hangs on one server holds up nothing once the server or the wallet changes, and
// no reply is touched after it has been aborted.

namespace kesto::test {
namespace {

using namespace std::chrono_literals;
using answers::json;

// A 200 that sends a byte every 200 ms for two minutes: it never stands still long enough to
// time out.
ScriptedAnswer drip() {
    return ScriptedAnswer::chunked("application/json", std::vector<std::string>(600, " "), 200ms);
}

void answerSoundly(HttpsTestServer& server) {
    server.answer("/api/info", ok(answers::info()));
    server.answer("/api/status", ok(answers::status()));
    server.answer(kestoView, ok(answers::addressView(ownAddress)));
    server.answer("/api/ltc/address/" + ownAddress.toStdString(),
                  ok(answers::addressView(ownAddress)));
    server.answer("/api/deposits/" + ownAddress.toStdString(), ok(json::array()));
    server.answer("/api/events", ScriptedAnswer::eventStream({": hello\n"}));
}

std::size_t count(const HttpsTestServer& server, const std::string& path) {
    std::size_t seen = 0;
    for (const RecordedRequest& request : server.requests()) seen += request.path == path;
    return seen;
}

class ServerChange : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        answerSoundly(sound);
        answerSoundly(hung);
        hung.answer("/api/status", drip());
        store(QStringLiteral("server"), hung.url().toString());
    }

    // A model whose pass hangs on the old server's status.
    AppModel& startHanging() {
        AppModel& m = startModel();
        hanging = m.refresh();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return count(hung, "/api/status") == 1; }, test::patienceMs));
        return m;
    }

    HttpsTestServer hung;
    HttpsTestServer sound;
    QCoro::Task<> hanging;
};

TEST_F(ServerChange, TheNewServerIsAskedAtOnceWhileAPassForTheOldOneHangs) {
    AppModel& m = startHanging();
    run(m.setServer(sound.url()));
    EXPECT_EQ(count(sound, "/api/info"), 1u);
    EXPECT_EQ(count(sound, "/api/status"), 1u);
    EXPECT_TRUE(m.info() && m.status());
    EXPECT_FALSE(m.connectionError());
    EXPECT_FALSE(m.refreshing() || m.refreshAgain());
    EXPECT_FALSE(hanging.isReady());

    // Nor does it hold up the Refresh command afterwards.
    run(m.refresh());
    EXPECT_EQ(count(sound, "/api/status"), 2u);
    EXPECT_FALSE(hanging.isReady());
    EXPECT_EQ(count(hung, "/api/status"), 1u);
}

TEST_F(ServerChange, AWalletChangeStartsItsPassAtOnce) {
    AppModel& m = startHanging();
    hung.answer("/api/status", ok(answers::status(7)));
    // What creating, opening or removing a wallet does before it refreshes.
    ModelAccess(m).advanceGeneration();
    run(m.refresh());
    EXPECT_EQ(count(hung, "/api/status"), 2u);
    ASSERT_TRUE(m.status());
    EXPECT_EQ(m.status()->kestoHeight, 7);
    EXPECT_FALSE(hanging.isReady());
}

// A reply was read after the server change had aborted it ("device not open").
TEST_F(ServerChange, NoReplyIsUsedAfterItWasAbortedOrFinished) {
    const QtMessageWatch watch(replyMisuseWarnings());
    hung.answer("/api/status", ok(answers::status()));
    holdWallet();
    AppModel::Options options = quiet();
    options.startLoops = true;
    options.timings.poll = 100ms;
    options.timings.streamPause = 50ms;
    AppModel& m = startModel(std::move(options));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.streaming(); }, test::patienceMs));

    for (const QUrl& server :
         {QUrl(QStringLiteral("https:")), QUrl(QStringLiteral("https://127.0.0.1:1/")), sound.url(),
          QUrl(QStringLiteral("https:")), hung.url(), sound.url()}) {
        SCOPED_TRACE(server.toString().toStdString());
        run(m.setServer(server));
        QTest::qWait(200);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.streaming(); }, test::patienceMs));
    endModel();
    EXPECT_EQ(watch.seen(), std::vector<QString>{});
}

}  // namespace
}  // namespace kesto::test
