/*
 * Tests the controls that make the bridge fail, delay, pause, mine or pay on command. Most tests
 * set a control on its own plain-HTTP port and then look at the effect through the bridge's HTTPS
 * port. Where the exact bytes or the end of a connection matter, KeptConnection speaks HTTP by
 * hand over TLS; where a control's own status or headers matter, an httplib client calls the
 * control port directly.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "support/bridge_test.h"
#include "wallet_core.h"

namespace localbridge::test {
namespace {

using ControlsTest = LocalBridgeTest;
using nlohmann::json;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// One TLS connection to the bridge, on which requests go one after another as they do on a
// connection kept alive, written and read byte for byte.
class KeptConnection {
  public:
    // Connects and finishes the TLS handshake, so a constructed object is ready for send(). Any
    // failure throws.
    KeptConnection(std::uint16_t port, const std::string& ca_file)
        : context_(SSL_CTX_new(TLS_client_method())), socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (!context_ ||
            SSL_CTX_load_verify_locations(context_.get(), ca_file.c_str(), nullptr) != 1)
            throw std::runtime_error("cannot trust the bridge's authority");
        // With this mode the handshake fails unless the bridge's certificate chains to the
        // authority loaded above.
        SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
        // A bridge that neither answers nor ends the connection fails the test, not holds it.
        const timeval limit{60, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ssl_.reset(SSL_new(context_.get()));
        // The order matters: the socket must be connected before the handshake runs over it. The
        // receive timeout is already set, so it covers the handshake too.
        if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            !ssl_ || SSL_set_fd(ssl_.get(), socket_) != 1 || SSL_connect(ssl_.get()) != 1)
            throw std::runtime_error("cannot connect to the bridge");
    }
    ~KeptConnection() {
        // Freed by hand because members are destroyed only after this body, when the socket it
        // uses would already be closed. SSL_set_fd leaves closing the socket to its owner.
        ssl_.reset();
        ::close(socket_);
    }
    // The destructor closes a plain socket number, so there must be one owner only.
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;

    // Sends the bytes as they are; false when the connection has ended.
    bool send(const std::string& bytes) {
        // By default SSL_write returns only when everything is written or the write failed, so no
        // loop is needed.
        return SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size())) ==
               static_cast<int>(bytes.size());
    }

    // The next answer whole, its head and a body of its Content-Length; nothing when the
    // bridge ends the connection first.
    std::optional<std::string> answer() {
        while (true) {
            // Looked for before reading, because an earlier read may already have brought this
            // answer in.
            if (const auto whole = whole_answer_length()) {
                std::string answer = received_.substr(0, *whole);
                // Bytes past this answer stay for the next call, which is how a stray second
                // answer would show up.
                received_.erase(0, *whole);
                return answer;
            }
            char buffer[4096];
            const int read = SSL_read(ssl_.get(), buffer, sizeof buffer);
            if (read > 0) {
                received_.append(buffer, static_cast<std::size_t>(read));
                continue;
            }
            // On this blocking socket, this error is how the receive timeout appears. It throws,
            // so a silent bridge isn't mistaken for one that ended the connection.
            if (SSL_get_error(ssl_.get(), read) == SSL_ERROR_WANT_READ)
                throw std::runtime_error("the bridge neither answered nor ended the connection");
            return std::nullopt;
        }
    }

  private:
    // The length of the first answer in the buffer, once all of it has come. With the head's end
    // at 80 and a body of 16 bytes, that is 80 + 4 + 16 = 100; with 99 bytes received there is no
    // result yet.
    std::optional<std::size_t> whole_answer_length() const {
        const auto head_end = received_.find("\r\n\r\n");
        if (head_end == std::string::npos) return std::nullopt;
        std::string head = received_.substr(0, head_end);
        // Header names may come in any case. Only this copy is lowered; the answer itself keeps
        // its bytes.
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The leading line break ties the match to the start of a header line, so a longer name
        // that ends the same way doesn't count.
        const std::string field = "\r\ncontent-length:";
        const auto length_at = head.find(field);
        // Without the header the body is taken as empty. stoul skips the space after the colon and
        // stops at the line's end.
        const std::size_t length =
            length_at == std::string::npos ? 0 : std::stoul(head.substr(length_at + field.size()));
        const std::size_t whole = head_end + 4 + length;
        if (received_.size() < whole) return std::nullopt;
        return whole;
    }

    struct FreeContext {
        void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    };
    struct FreeConnection {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };
    std::unique_ptr<SSL_CTX, FreeContext> context_;
    std::unique_ptr<SSL, FreeConnection> ssl_;
    int socket_;
    std::string received_;
};

// With "times" 2 the third request gets through; without "times" a single request fails. Requests
// to another path don't use up the count, and without "error" the body is empty.
TEST_F(ControlsTest, FailTheNextRequestsToAPathWithAStatus) {
    bridge().control("fail",
                     {{"path", "api/info"}, {"status", 503}, {"error", "busy"}, {"times", 2}});
    bridge().control("fail", {{"path", "explorer/api/v1/prices"}, {"status", 500}});
    for (int i = 0; i < 2; ++i) {
        const Answer failed = client().get("api/info");
        EXPECT_EQ(failed.status, 503);
        EXPECT_EQ(failed.json, (json{{"error", "busy"}}));
    }
    EXPECT_EQ(client().get("api/info").status, 200);
    EXPECT_EQ(client().get("api/status").status, 200);
    const Answer bare = client().get("explorer/api/v1/prices");
    EXPECT_EQ(bare.status, 500);
    EXPECT_EQ(bare.body, "");
    EXPECT_EQ(client().get("explorer/api/v1/prices").status, 200);
}

// A failure on a path that takes a body answered before the body was read, and the bridge then
// read the body as the next request: every later answer on that kept connection belonged to
// the request before it.
TEST_F(ControlsTest, AFailureOnAPostAnswersItsOwnRequestAndEndsTheConnection) {
    // Two failures, one for each of the two connections below.
    bridge().control("fail",
                     {{"path", "api/ltc/watch"}, {"status", 503}, {"error", "busy"}, {"times", 2}});
    const std::string body = json{{"address", TestWallet::make().address}}.dump();
    const std::string watch =
        "POST /api/ltc/watch HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;

    // The next request goes right after the answer, as on a connection kept alive.
    KeptConnection reused(bridge().port(), bridge().ca_file());
    ASSERT_TRUE(reused.send(watch));
    const auto failed = reused.answer();
    ASSERT_TRUE(failed);
    EXPECT_THAT(*failed, StartsWith("HTTP/1.1 503 "));
    EXPECT_THAT(*failed, HasSubstr("\r\nConnection: close\r\n"));
    // The answer must end with the error body, so nothing may follow it within its Content-Length.
    EXPECT_THAT(*failed, EndsWith(R"({"error":"busy"})"));
    // The result is ignored on purpose: the connection may already have ended, which is allowed
    // here.
    reused.send("GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // The bridge may have ended the connection before the request came, or answer it; no
    // answer is another request's.
    if (const auto next = reused.answer()) {
        EXPECT_THAT(*next, StartsWith("HTTP/1.1 200 "));
        EXPECT_THAT(*next, HasSubstr("\"kestoHeight\""));
    }

    // Once the failure is out, the bridge ends the connection.
    KeptConnection left(bridge().port(), bridge().ca_file());
    ASSERT_TRUE(left.send(watch));
    ASSERT_TRUE(left.answer());
    // Nothing more was sent, so the only right outcome is the end of the connection; a bridge that
    // keeps it open makes answer() throw after its timeout.
    EXPECT_EQ(left.answer(), std::nullopt);
}

TEST_F(ControlsTest, DelayAnswersToAPathOrToAll) {
    using clock = std::chrono::steady_clock;
    // Measures a whole request on a clock that can't be set back. Only lower bounds are checked,
    // as a slow machine may add any amount.
    const auto timed = [&](const std::string& path) {
        const auto start = clock::now();
        EXPECT_EQ(client().get(path).status, 200) << path;
        return clock::now() - start;
    };
    bridge().control("delay", {{"path", "api/status"}, {"milliseconds", 1500}});
    EXPECT_GE(timed("api/status"), std::chrono::milliseconds(1500));
    // Back to 0 before the next step, so that only the delay without a path, which applies to all
    // of them, is left.
    bridge().control("delay", {{"path", "api/status"}, {"milliseconds", 0}});
    bridge().control("delay", {{"milliseconds", 1000}});
    EXPECT_GE(timed("api/info"), std::chrono::milliseconds(1000));
    bridge().control("delay", {{"milliseconds", 0}});
}

TEST_F(ControlsTest, PauseIsReportedUntilResumed) {
    bridge().control("pause", {{"reason", "Upgrading the signers."}});
    EXPECT_EQ(client().get("api/status").json["paused"],
              (json{{"reason", "Upgrading the signers."}}));
    bridge().control("resume");
    // After resuming, the key is gone altogether rather than null or empty.
    EXPECT_FALSE(client().get("api/status").json.contains("paused"));
}

// The two ports must not overlap: the bridge's port knows no control, with or without the "api/"
// prefix, and the control port serves no bridge path.
TEST_F(ControlsTest, AreReachedOnlyOnTheirOwnPortAndCheckWhatTheyAreGiven) {
    EXPECT_EQ(client().post("mine", {{"blocks", 1}}).status, 404);
    EXPECT_EQ(client().post("api/mine", {{"blocks", 1}}).status, 404);
    const std::string control_url = bridge().printed("control-url");
    httplib::Client controls("127.0.0.1",
                             std::stoi(control_url.substr(control_url.rfind(':') + 1)));
    EXPECT_EQ(controls.Get("/api/info")->status, 404);

    // Values that the controls must turn down, such as zero blocks, an unknown chain, an amount
    // with an exponent or a status that HTTP doesn't have.
    const std::pair<const char*, json> refused[] = {
        {"mine", {{"blocks", 0}}},
        {"mine", {{"chain", "dogecoin"}}},
        {"pay", {{"chain", "kesto"}, {"address", "nowhere"}, {"amount", "1"}}},
        {"pay", {{"chain", "kesto"}, {"address", TestWallet::make().address}, {"amount", "1e3"}}},
        {"fail", {{"path", "api/info"}, {"status", 42}}},
        {"syncing", {{"progress", 0.5}}},
    };
    // The helper reports a refusal as an exception, and the control's name and body tell which row
    // failed.
    for (const auto& [control, body] : refused)
        EXPECT_THROW(bridge().control(control, body), std::runtime_error) << control << body;
}

// A web page in a browser on this computer reaches the plain-HTTP port too: its requests name
// their origin, and without a preflight, which the controls never answer, it can send a form or
// plain text but no JSON. Neither pauses the bridge.
TEST_F(ControlsTest, RefuseWhatAWebPageCouldSend) {
    const std::string control_url = bridge().printed("control-url");
    httplib::Client controls("127.0.0.1",
                             std::stoi(control_url.substr(control_url.rfind(':') + 1)));
    const std::string pause = R"({"reason": "Paused by a web page."})";
    struct Case {
        const char* content_type;
        const char* origin;
        int status;
    };
    // A null origin pointer sends no Origin header, while the text "null" is what browsers send
    // for an opaque origin. "application/jsonp" shows that a matching prefix isn't enough. The
    // last row breaks both rules and expects 403, so the origin is judged before the content type.
    const Case refused[] = {
        {"application/x-www-form-urlencoded", nullptr, 415},
        {"text/plain", nullptr, 415},
        {"", nullptr, 415},
        {"application/jsonp", nullptr, 415},
        {"application/json", "http://example.com", 403},
        {"application/json", "null", 403},
        {"text/plain", "http://example.com", 403},
    };
    for (const Case& c : refused) {
        httplib::Headers headers;
        if (c.origin != nullptr) headers.emplace("Origin", c.origin);
        const auto answer = controls.Post("/pause", headers, pause, c.content_type);
        ASSERT_TRUE(answer) << c.content_type;
        EXPECT_EQ(answer->status, c.status)
            << c.content_type << " from " << (c.origin ? c.origin : "-");
        // Asked after each request, because a refusal must also leave the bridge unpaused, not
        // just give the right status.
        EXPECT_FALSE(client().get("api/status").json.contains("paused")) << c.content_type;
    }
    EXPECT_EQ(controls.Post("/pause", pause, "text/plain")->body,
              R"({"error":"the body must be sent as application/json"})");
    EXPECT_EQ(
        controls.Post("/pause", {{"Origin", "http://example.com"}}, pause, "application/json")
            ->body,
        R"({"error":"requests from a web page are refused"})");
    // Parameters and letter case don't matter in the content type. Resuming a bridge that isn't
    // paused succeeds, so these requests need no setup.
    for (const char* accepted :
         {"application/json", "application/json; charset=utf-8", "Application/JSON"}) {
        const auto answer = controls.Post("/resume", "{}", accepted);
        ASSERT_TRUE(answer) << accepted;
        EXPECT_EQ(answer->status, 200) << accepted << ": " << answer->body;
    }
}

TEST_F(ControlsTest, PayAcceptsTheNodesOwnAddressFormToo) {
    const TestWallet wallet = TestWallet::make();
    // The same values as regtest_versions(), written out here: a change to one needs the other.
    const json regtest = {{"p2pkh", 0x6f}, {"p2sh", 0x3a}, {"wif", 0xef}, {"hrp", "rltc"}};
    const std::string regtest_address =
        wallet_core({{"op", "keyInfo"}, {"key", wallet.key}, {"versions", regtest}})["address"];
    bridge().pay("kesto", regtest_address, "0.5");
    // Both texts stand for the same key, so the payment shows under the wallet's own form. It is
    // pending because no block was mined after it.
    EXPECT_EQ(client().get("api/address/" + wallet.address).json["pending"], "0.5");
}

}  // namespace
}  // namespace localbridge::test
