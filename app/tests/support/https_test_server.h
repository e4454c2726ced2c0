#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace kesto::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One answer of the test server.
struct ScriptedAnswer {
    int status = 200;
    HeaderList headers;
    std::string body;
    // How long the server waits before it sends anything.
    std::chrono::milliseconds delay{0};
    // When set, the server sends nothing until the test calls `release`: an answer that is
    // still out at a point the test chooses, however slow the machine.
    bool held = false;
    // When not empty, these pieces replace `body` and go out with chunked transfer encoding,
    // each after `chunkDelay`.
    std::vector<std::string> chunks;
    std::chrono::milliseconds chunkDelay{0};
    // After its chunks the answer sends `repeated` again and again, as fast as the client takes
    // it: `repeatCount` times, or while the client reads when `repeatCount` is 0, until it
    // hangs up, `closeStreams` or the server stops.
    std::string repeated;
    std::size_t repeatCount = 0;
    // After its chunks (and repeats) the answer stays open and carries what `push` sends, until
    // `closeStreams` or the server stops.
    bool staysOpen = false;
    // When set, the answer is these bytes alone, written straight onto the connection whatever
    // HTTP says: `raw`, then `rawRepeated` `rawRepeatCount` times (while the client reads when
    // 0), and then the connection is closed.
    std::optional<std::string> raw;
    std::string rawRepeated;
    std::size_t rawRepeatCount = 0;
    // When set, the connection of a raw answer stays open after its bytes, until the server
    // stops.
    bool rawStaysOpen = false;
    // When set, a raw answer's connection ends with TLS's own close before the socket's, as a
    // server's does when it drops a connection it kept alive.
    bool rawClosesTls = false;

    // A whole answer with "Content-Type: application/json".
    static ScriptedAnswer json(int status, std::string body);
    // A whole answer without a Content-Type.
    static ScriptedAnswer bytes(int status, std::string body);
    // A 200 whose body goes out in `chunks`, each after `chunkDelay`; no Content-Type when
    // `contentType` is empty.
    static ScriptedAnswer chunked(std::string contentType, std::vector<std::string> chunks,
                                  std::chrono::milliseconds chunkDelay);
    // A 200 "text/event-stream" that sends `chunks` and then stays open.
    static ScriptedAnswer eventStream(std::vector<std::string> chunks);
    // `head` then `piece` `count` times (for ever when 0), as they are, then the end of the
    // connection.
    static ScriptedAnswer rawBytes(std::string head, std::string piece, std::size_t count);
    // A whole 200 JSON `body` that leaves the connection open for the next request, then the
    // end of that connection, TLS's close first: a server dropping a connection it kept alive,
    // as one does after an idle while or a number of requests.
    static ScriptedAnswer closingKeptConnection(std::string body);
    // A 302 to `location`.
    static ScriptedAnswer redirect(std::string location);
    // A 200 whose chunked body is `head`, then `piece` `count` times (for ever when 0).
    static ScriptedAnswer repeating(std::string contentType, std::string head, std::string piece,
                                    std::size_t count);
};

// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string target;  // as sent on the request line: the path, escapes and query included
    std::string path;    // decoded, without the query
    HeaderList headers;
    std::string body;

    // The first value of the header `name` (compared without case), or nothing.
    std::optional<std::string> header(const std::string& name) const;
};

enum class Trust {
    trusted,    // signed by the authority that the client trusts
    untrusted,  // signed by an authority of its own that nobody trusts
    // Signed by the trusted authority, but valid only from a day on, or until a day ago: what
    // a client sees whose clock is far behind, or far ahead.
    notYetValid,
    expired,
};

// What the server's TLS offers, by a trusted certificate.
enum class Handshake {
    usual,       // TLS 1.2 or 1.3 with a P-256 key
    tls10Only,   // TLS 1.0 and nothing newer
    rsa1024Key,  // a 1024-bit RSA key
};

// An HTTPS server on 127.0.0.1, serving on its own threads and answering from a script; it
// stops when destroyed, ending every connection at once, whatever its client is doing then.
// The first trusted server makes the authority of all of them, writes it into a private
// temporary file, names that in KESTO_EXTRA_CA_FILE and applies it with
// trustExtraCertificateAuthorities(), as the program does at start-up. Construct it on the
// main thread after the application object.
class HttpsTestServer {
  public:
    // On a free port when `port` is 0.
    explicit HttpsTestServer(Trust trust = Trust::trusted, int port = 0);
    // On a free port, with a trusted certificate.
    explicit HttpsTestServer(Handshake handshake);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // Stops serving, as a server that went away: its port stays held without being listened on,
    // so that a connection to it is refused, until the server is destroyed.
    void stop();

    int port() const { return port_; }
    // "https://127.0.0.1:<port>/" followed by `path`.
    QUrl url(const QString& path = {}) const;

    // Answers every request for `path` (decoded, without the query) with `answer`.
    void answer(const std::string& path, ScriptedAnswer answer);
    // Answers the next request, whatever its path, before any per-path answer.
    void enqueue(ScriptedAnswer answer);
    // A request with no answer scripted gets 404 with an "error" text naming its path.

    // Lets every held answer go, and those asked for afterwards at once.
    void release();
    // The held answers waiting for `release`.
    size_t heldCount() const;
    // The most answers that were held at once so far.
    size_t mostHeldAtOnce() const;

    // Sends `chunk` on every answer that is open and waiting.
    void push(const std::string& chunk);
    // Ends every open answer.
    void closeStreams();
    // The open answers whose client is still connected.
    size_t openStreamCount() const;
    // Turns the Qt event loop until `count` answers are open; false after `timeout`.
    bool waitForOpenStreams(size_t count, std::chrono::milliseconds timeout);

    std::vector<RecordedRequest> requests() const;
    // The body bytes that chunked answers have handed to their connections so far.
    std::size_t chunkedBytesSent() const;
    // The bytes that raw answers have handed to their connections so far.
    std::size_t rawBytesSent() const;
    // The connections that raw answers have ended so far.
    std::size_t rawConnectionsEnded() const;

    // The PEM file of the trusted servers' authority, which KESTO_EXTRA_CA_FILE names once
    // the first trusted server was made.
    static QString trustedAuthorityFile();

  private:
    HttpsTestServer(Trust trust, int port, Handshake handshake);
    void stopServing();

    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    int heldPort_ = -1;  // the socket that holds the port once stopped
};

}  // namespace kesto::test
