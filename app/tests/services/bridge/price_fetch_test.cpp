/*
 * Tests of fetchPrice against one scripted server that the whole suite shares. Each case queues a
 * single answer and then fetches once, so answer and request stay in step. The outcome is either a
 * price in whole cents, stamped with the time of fetching, or an exception whose type tells an
 * unusable answer from one that isn't JSON.
 */
#include <gtest/gtest.h>

#include "services/bridge/price.h"
#include "services/bridge/transport_error.h"
#include "support/https_test_server.h"
#include "support/result_of.h"

// The dollar price from the explorer's "/api/v1/prices": only a 200 whose "USD" is a number
// above 0 and below 10^10 gives a price.

namespace kesto {
namespace {

using test::HttpsTestServer;
using test::resultOf;
using test::ScriptedAnswer;
using test::thrownBy;

class PriceFetch : public ::testing::Test {
  protected:
    // Started once for the suite, not per test, so the server's record of requests grows from test
    // to test and the tests look only at its last entry.
    static void SetUpTestSuite() { server = new HttpsTestServer; }
    static void TearDownTestSuite() { delete server; }

    static HttpsTestServer* server;
};

HttpsTestServer* PriceFetch::server = nullptr;

// 80.125 dollars are 8012.5 cents and round up to 8013; 80.124 are 8012.4 and round down to 8012.
// Members other than "USD" are ignored.
TEST_F(PriceFetch, ReadsTheDollarsAsCentsRoundedHalfAwayFromZero) {
    const struct {
        const char* body;
        quint64 cents;
    } cases[] = {
        {R"({"USD":80.125})", 8013},
        {R"({"USD":80.124})", 8012},
        {R"({"USD":80,"EUR":74.2,"time":1765800000})", 8000},
        {R"({"USD":9999999999.99})", 999999999999},
        // Too small to be a cent: still a price, which the usability rule then refuses.
        {R"({"USD":0.004})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server->enqueue(ScriptedAnswer::json(200, c.body));
        // The clock is read before and after the fetch, so the price's own time must fall between
        // the two.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const LTCPrice price = resultOf(fetchPrice(server->url()));
        EXPECT_EQ(price.usdCents, c.cents);
        EXPECT_GE(price.fetched, before);
        EXPECT_LE(price.fetched, QDateTime::currentDateTimeUtc());
    }
    const auto sent = server->requests().back();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/api/v1/prices");
}

TEST_F(PriceFetch, AsksBelowTheExplorersOwnPath) {
    server->enqueue(ScriptedAnswer::json(200, R"({"USD":80})"));
    resultOf(fetchPrice(server->url("explorer")));
    EXPECT_EQ(server->requests().back().target, "/explorer/api/v1/prices");
}

// The upper bound itself is refused: 1e10 fails here, while 9999999999.99 passes above. The name
// is matched by case, and a number given as text doesn't count.
TEST_F(PriceFetch, RefusesAnyOtherStatusShapeOrValue) {
    const struct {
        int status;
        const char* body;
    } cases[] = {
        {404, R"({"USD":80})"},  // the body of another status isn't read
        {201, R"({"USD":80})"},   {200, R"({"USD":0})"},    {200, R"({"USD":-80})"},
        {200, R"({"USD":1e10})"}, {200, R"({"USD":"80"})"}, {200, R"({"USD":null})"},
        {200, R"({"usd":80})"},   {200, R"([{"USD":80}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server->enqueue(ScriptedAnswer::json(c.status, c.body));
        const auto error = thrownBy<TransportError>(fetchPrice(server->url()));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->failure(), TransportFailure::unreadable);
        EXPECT_EQ(error->message(), "cannot parse response");
    }
}

// A 200 whose body isn't JSON gives a DecodingError, not the TransportError of the cases above.
TEST_F(PriceFetch, PassesOnTheParsersError) {
    server->enqueue(ScriptedAnswer::json(200, "USD 80"));
    EXPECT_TRUE(thrownBy<DecodingError>(fetchPrice(server->url())));
}

}  // namespace
}  // namespace kesto
