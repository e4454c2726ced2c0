/*
 * Calls the client's named operations against a scripted HTTPS server and checks the path asked,
 * the value returned and the error for an answer that lacks it. Answers set by path stay until
 * replaced and show which path was asked; a queued answer is taken ahead of them by the next
 * request. A 200 whose content is refused gives an APIError with status 0, a failed one keeps its
 * own status, and a body of the wrong shape gives a DecodingError. Plain text fetched by full URL
 * follows stricter rules of its own.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTemporaryFile>

#include "services/bridge/api.h"
#include "services/bridge/transport_error.h"
#include "support/https_test_server.h"
#include "support/result_of.h"

// The named operations: their paths by network, the text each picks out of its answer, and
// the message when the answer lacks it.

namespace kesto {
namespace {

using test::HttpsTestServer;
using test::resultOf;
using test::ScriptedAnswer;
using test::thrownBy;

class Operations : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = new HttpsTestServer; }
    static void TearDownTestSuite() { delete server; }

    // The APIError that `task` throws, as (status, message).
    template <class T>
    static std::pair<int, QString> apiFailure(QCoro::Task<T> task) {
        const auto error = thrownBy<APIError>(std::move(task));
        // With no APIError to report, the pair is (-1, ""). No test expects a status of -1, so a
        // request that wrongly succeeds fails the comparison instead of passing unseen.
        return error ? std::pair(error->status(), error->message()) : std::pair(-1, QString());
    }

    static HttpsTestServer* server;
    API api{server->url()};
};

HttpsTestServer* Operations::server = nullptr;

// An address view of `address`.
std::string addressViewJson(const std::string& address) {
    // The address is pasted in without escaping, so it must hold no quote or backslash.
    // "confirmed" is in coins and the output's "value" in litoshis; both state the same sum, 1.5 x
    // 100,000,000 = 150,000,000.
    return R"({"address":")" + address + R"(","confirmed":"1.5","pending":"0",
    "utxos":[{"txid":"t","vout":1,"value":"150000000","script":"0014ab","confirmations":3}],
    "history":[]})";
}

TEST_F(Operations, AddressViewAsksTheChainsOwnPath) {
    // Each address is answered on one chain's path alone, so asking the other chain's path
    // wouldn't bring this view.
    server->answer("/api/address/kaddr", ScriptedAnswer::json(200, addressViewJson("kaddr")));
    server->answer("/api/ltc/address/laddr", ScriptedAnswer::json(200, addressViewJson("laddr")));
    const AddressView kesto = resultOf(api.addressView("kaddr", Network::kesto));
    EXPECT_EQ(kesto.confirmed, Litoshis(150'000'000));
    ASSERT_EQ(kesto.utxos.size(), 1u);
    EXPECT_EQ(kesto.utxos[0].value.text(), "150000000");
    EXPECT_EQ(resultOf(api.addressView("laddr", Network::litecoin)).address, "laddr");
}

// Another address's balance would show as the wallet's own.
TEST_F(Operations, AddressViewOfAnotherAddressIsRefused) {
    // The comparison is exact: a difference in case, a trailing space or an empty address is
    // refused like a different address.
    for (const std::string other : {"other", "LADDR", "laddr ", ""}) {
        SCOPED_TRACE(other);
        server->answer("/api/ltc/address/laddr", ScriptedAnswer::json(200, addressViewJson(other)));
        EXPECT_EQ(apiFailure(api.addressView("laddr", Network::litecoin)),
                  std::pair(0, QString("the answer is about another address")));
    }
}

TEST_F(Operations, AddressViewPassesTheStatusesTheModelActsOn) {
    // The bridge's own status has to come through, not the 0 that marks a refused 200, or a caller
    // couldn't tell 404 from 503.
    server->enqueue(ScriptedAnswer::json(404, R"({"error":"not watched"})"));
    EXPECT_EQ(apiFailure(api.addressView("laddr", Network::litecoin)),
              std::pair(404, QString("not watched")));
    server->enqueue(ScriptedAnswer::json(503, R"({"error":"catching up"})"));
    EXPECT_EQ(apiFailure(api.addressView("laddr", Network::litecoin)),
              std::pair(503, QString("catching up")));
}

TEST_F(Operations, WatchTakesAnyObjectAndNothingElse) {
    // The fields may be of any type here, unlike in a broadcast's answer, where a number beside
    // the txid is an error. Just the outer shape is checked.
    for (const char* body : {"{}", R"({"watching":true,"since":12,"tags":["a"]})"}) {
        server->enqueue(ScriptedAnswer::json(200, body));
        resultOf(api.watch("laddr"));
    }
    server->enqueue(ScriptedAnswer::json(200, R"(["watching"])"));
    const auto error = thrownBy<DecodingError>(api.watch("laddr"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "the answer holds an array where an object is expected");
}

TEST_F(Operations, RawTransactionReturnsTheHexAsItCame) {
    server->answer("/api/rawtx/k1", ScriptedAnswer::json(200, R"({"hex":"0200aa"})"));
    // An empty "hex" is present and is returned as it is; k2's answer has no "hex" at all, and
    // that is what raises "no transaction k2".
    server->answer("/api/ltc/rawtx/l1", ScriptedAnswer::json(200, R"({"hex":""})"));
    server->answer("/api/rawtx/k2", ScriptedAnswer::json(200, R"({"txid":"k2"})"));
    EXPECT_EQ(resultOf(api.rawTransaction("k1", Network::kesto)), "0200aa");
    EXPECT_EQ(resultOf(api.rawTransaction("l1", Network::litecoin)), "");
    EXPECT_EQ(apiFailure(api.rawTransaction("k2", Network::kesto)),
              std::pair(0, QString("no transaction k2")));
}

TEST_F(Operations, BroadcastReturnsTheBridgesTxid) {
    server->answer("/api/tx", ScriptedAnswer::json(200, R"({"txid":"abc"})"));
    server->answer("/api/ltc/tx", ScriptedAnswer::json(200, R"({"accepted":"yes"})"));
    EXPECT_EQ(resultOf(api.broadcast("00", Network::kesto)), "abc");
    EXPECT_EQ(apiFailure(api.broadcast("00", Network::litecoin)),
              std::pair(0, QString("no txid in the answer")));

    // An object of texts holds texts only: a number beside the txid fails the whole answer.
    server->enqueue(ScriptedAnswer::json(200, R"({"txid":"abc","fee":250})"));
    // The queued answer is served although "/api/tx" still has the one set above. The error comes
    // from the reader, before the txid is looked for.
    const auto error = thrownBy<DecodingError>(api.broadcast("00", Network::kesto));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "\"fee\" holds a number where text is expected");

    server->enqueue(ScriptedAnswer::json(400, R"({"error":"bad-txns-inputs-missingorspent"})"));
    EXPECT_EQ(apiFailure(api.broadcast("00", Network::kesto)),
              std::pair(400, QString("bad-txns-inputs-missingorspent")));
}

TEST_F(Operations, DepositAddressReturnsTheBridgesAddress) {
    server->enqueue(ScriptedAnswer::json(200, R"({"depositAddress":"ltc1qdeposit"})"));
    EXPECT_EQ(resultOf(api.depositAddress("ltc1qown")), "ltc1qdeposit");
    // An address under another key isn't taken for the deposit address, even when it is the same
    // text.
    server->enqueue(ScriptedAnswer::json(200, R"({"address":"ltc1qdeposit"})"));
    EXPECT_EQ(apiFailure(api.depositAddress("ltc1qown")),
              std::pair(0, QString("no deposit address in the answer")));
}

TEST_F(Operations, FetchTextReturnsATrimmedTextOfA200) {
    server->enqueue(ScriptedAnswer::bytes(200, " 0200aabb\r\n"));
    EXPECT_EQ(resultOf(api.fetchText(server->url("api/tx/t/hex"))), "0200aabb");
    // An empty 200 is a valid empty text here, whereas the JSON requests refuse an empty body.
    server->enqueue(ScriptedAnswer::bytes(200, ""));
    EXPECT_EQ(resultOf(api.fetchText(server->url("api/tx/t/hex"))), "");
}

TEST_F(Operations, FetchTextRefusesAnyOtherAnswerNamingTheHost) {
    // Success means 200 alone, so even a 201 is refused. The last row is a 200 whose bytes aren't
    // valid UTF-8: it fails too, and the error still carries 200.
    const struct {
        int status;
        std::string body;
    } cases[] = {{201, "0200"}, {404, "0200"}, {500, ""}, {200, "02\xff\xfe"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server->enqueue(ScriptedAnswer::bytes(c.status, c.body));
        EXPECT_EQ(apiFailure(api.fetchText(server->url("api/tx/t/hex"))),
                  std::pair(c.status, QString("127.0.0.1 doesn't have it")));
    }
    // The base plays no part: an http base doesn't stop it.
    API elsewhere(QUrl("http://bridge.invalid/"));
    server->enqueue(ScriptedAnswer::bytes(200, "0200"));
    EXPECT_EQ(resultOf(elsewhere.fetchText(server->url("api/tx/t/hex"))), "0200");
}

TEST_F(Operations, FetchTextPassesATransportFailureOnUnchanged) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    // Listening picks a free port, and closing leaves nobody on it, so the connection is refused.
    // The port has to be read before close(), after which serverPort() gives 0.
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/api/tx/t/hex").arg(listener.serverPort()));
    listener.close();
    // The caller gets the TransportError itself, without the "Can't reach the bridge" wording,
    // since the URL needn't be the bridge's.
    const auto error = thrownBy<TransportError>(api.fetchText(url));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->failure(), TransportFailure::connectionRefused);
    EXPECT_EQ(error->message(), "Connection refused");
}

TEST_F(Operations, FetchTextOfAnAnswerThatIsntHttpNamesTheExplorer) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("0200");
    // Closing writes the buffered bytes out; the file itself stays on disk until `file` is
    // destroyed, so its name still works below.
    file.close();
    // A file URL has neither an HTTP status nor a host, hence the 0 and "the explorer" where the
    // other tests see 127.0.0.1.
    EXPECT_EQ(apiFailure(api.fetchText(QUrl::fromLocalFile(file.fileName()))),
              std::pair(0, QString("the explorer doesn't have it")));
}

}  // namespace
}  // namespace kesto
