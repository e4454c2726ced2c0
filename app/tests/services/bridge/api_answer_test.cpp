/*
 * Runs the bridge client against a scripted HTTPS server and checks what a caller gets back for a
 * given status and body. Each round queues one answer, makes one request and looks at the decoded
 * value or the thrown error. The status is judged first: outside 200 to 299 an APIError carries
 * it, while inside that range the body must decode or a DecodingError results. The tests share one
 * server, so each queued answer has to be used up by the request after it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "services/bridge/api.h"
#include "support/https_test_server.h"
#include "support/result_of.h"

// How the client reads an answer that came: success by the status alone, the bridge's "error"
// text or the general message on failure, and the reader's error for a body that doesn't
// decode.

namespace kesto {
namespace {

using test::HttpsTestServer;
using test::resultOf;
using test::ScriptedAnswer;
using test::thrownBy;

class Answers : public ::testing::Test {
  protected:
    // Runs before the first fixture is built, which is what lets the `api` member call
    // server->url() in its initializer.
    static void SetUpTestSuite() { server = new HttpsTestServer; }
    static void TearDownTestSuite() { delete server; }

    static HttpsTestServer* server;
    API api{server->url()};
};

HttpsTestServer* Answers::server = nullptr;

TEST_F(Answers, SucceedByTheStatusAlone) {
    // 200 and 299 are the ends of the success range: 199 and 300 fail in the next test with the
    // very same body.
    for (int status : {200, 201, 204, 299}) {
        SCOPED_TRACE(status);
        server->enqueue(ScriptedAnswer::json(status, R"({"status":"paid"})"));
        if (status == 204) {
            // A 204 carries no body, so it reaches the reader as an empty answer.
            EXPECT_TRUE(thrownBy<DecodingError>(api.request<PegOutStatus>("api/pegout/t")));
        } else {
            EXPECT_EQ(resultOf(api.request<PegOutStatus>("api/pegout/t")).status.text(), "paid");
        }
    }
}

TEST_F(Answers, FailWithTheBridgesErrorTextOrTheGeneralMessage) {
    // The "error" text is used when the body is an object of texts that has one. The number in
    // "code":7 spoils that, so the row gets "request failed (404)", just as an array, HTML or an
    // empty body gets the general message with its own status.
    const struct {
        int status;
        std::string contentType;
        std::string body;
        QString message;
    } cases[] = {
        {199, "application/json", R"({"status":"paid"})", "request failed (199)"},
        {300, "application/json", R"({"status":"paid"})", "request failed (300)"},
        {404, "application/json", R"({"error":"no such withdrawal"})", "no such withdrawal"},
        {404, "application/json", R"({"error":"no such withdrawal","code":7})",
         "request failed (404)"},
        {404, "application/json", R"({"message":"no such withdrawal"})", "request failed (404)"},
        {400, "application/json", R"(["no such withdrawal"])", "request failed (400)"},
        {400, "application/json", R"({"error":"bad-txns-inputs-missingorspent"})",
         "bad-txns-inputs-missingorspent"},
        {401, "application/json", R"({"error":"sign in first"})", "sign in first"},
        {429, "application/json", R"({"error":"slow down"})", "slow down"},
        {500, "text/html", "<html><body>Internal Server Error</body></html>",
         "request failed (500)"},
        {500, "", "", "request failed (500)"},
        {503, "application/json", R"({"error":"the node is catching up"})",
         "the node is catching up"},
        // An empty "error" says nothing to the user, nor one of controls alone.
        {503, "application/json", R"({"error":""})", "request failed (503)"},
        {503, "application/json", R"({"error":"\u0007\n\u202e"})", "request failed (503)"},
        // The bridge's words come on one line, in their order.
        {400, "application/json", R"({"error":"pay \u202elive\u202c\r\nnow\t\u0007!"})",
         "pay live  now !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptedAnswer answer = ScriptedAnswer::bytes(c.status, c.body);
        if (!c.contentType.empty()) answer.headers = {{"Content-Type", c.contentType}};
        server->enqueue(answer);
        const auto error = thrownBy<APIError>(api.request<PegOutStatus>("api/pegout/t"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), c.status);
        // In the last row JSON decodes the escapes first; then the direction marks and the bell
        // vanish, while CR, LF and tab each become a space. Hence two spaces before "now" and one
        // before "!".
        EXPECT_EQ(error->message(), c.message);
    }
}

TEST_F(Answers, ThatDontDecodeThrowTheReadersError) {
    // Faults of the body as a whole name the status; those found after parsing name the wrong
    // shape or the field. {"pays":"0.5"} parses, and fails because "status" is required.
    const struct {
        std::string body;
        QString message;
    } cases[] = {
        {"", "the bridge's answer (status 200) is empty"},
        {"<html></html>", "the bridge's answer (status 200) is not JSON: illegal value at byte 1"},
        {"[]", "the answer holds an array where an object is expected"},
        {R"({"pays":"0.5"})", "\"status\" is missing"},
        {R"({"status":7})", "\"status\" holds a number where text is expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server->enqueue(ScriptedAnswer::json(200, c.body));
        const auto error = thrownBy<DecodingError>(api.request<PegOutStatus>("api/pegout/t"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), c.message);
    }
}

// Every answer type, the generic ones and those of the named operations, refuses an empty
// successful answer.
TEST_F(Answers, EmptySuccessFailsForEveryAnswerType) {
    // The requests' result types differ, so each is wrapped in a coroutine that awaits it and
    // drops the result, giving the loop one task type. The API comes by reference and has to
    // outlive the task, as the fixture's member does.
    const std::function<QCoro::Task<>(API&)> requests[] = {
        [](API& api) -> QCoro::Task<> { co_await api.request<BridgeInfo>("api/info"); },
        [](API& api) -> QCoro::Task<> { co_await api.request<BridgeStatus>("api/status"); },
        [](API& api) -> QCoro::Task<> {
            co_await api.request<std::vector<DepositEntry>>("api/deposits/a");
        },
        [](API& api) -> QCoro::Task<> { co_await api.addressView("a", Network::kesto); },
        [](API& api) -> QCoro::Task<> { co_await api.watch("a"); },
        [](API& api) -> QCoro::Task<> { co_await api.rawTransaction("t", Network::litecoin); },
        [](API& api) -> QCoro::Task<> { co_await api.broadcast("00", Network::kesto); },
        [](API& api) -> QCoro::Task<> { co_await api.depositAddress("a"); },
    };
    for (size_t i = 0; i < std::size(requests); ++i) {
        SCOPED_TRACE(i);
        server->enqueue(ScriptedAnswer::json(200, ""));
        const auto error = thrownBy<DecodingError>(requests[i](api));
        ASSERT_TRUE(error);
        // Operations with a message of their own for a missing field, such as rawTransaction,
        // don't get that far: the reader fails first.
        EXPECT_EQ(error->message(), "the bridge's answer (status 200) is empty");
    }
}

TEST_F(Answers, DecodeArraysOfRecords) {
    server->enqueue(ScriptedAnswer::json(200, R"([
        {"txid":"aa","vout":3,"amount":"0.5","confirmations":1,"required":6,"status":"confirming"},
        {"txid":"bb","vout":0,"amount":"1","confirmations":6,"required":6,"status":"credited",
         "credited":"0.999"}
    ])"));
    // The first record has no "credited" and still decodes. The second's "0.999" becomes 0.999 x
    // 100,000,000 = 99,900,000 litoshis.
    const auto deposits = resultOf(api.request<std::vector<DepositEntry>>("api/deposits/a"));
    ASSERT_EQ(deposits.size(), 2u);
    EXPECT_EQ(deposits[0].id(), "aa:3");
    EXPECT_EQ(deposits[1].credited, SignedAmount{Litoshis(99'900'000)});
}

}  // namespace
}  // namespace kesto
