#include "support/https_test_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <strings.h>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "services/bridge/tls_trust.h"
#include "support/patience.h"
#include "support/test_certificates.h"

namespace kesto::test {
namespace {

// How long a connection waits for the next bytes of its client's handshake or request: beyond
// the library's own 5 s, which a busy machine was seen to reach, yet short enough that a client
// gone silent frees its thread in seconds. A stop ends such a connection at once.
constexpr std::chrono::seconds clientSilence{20};

// The authority of trusted servers and the file it is trusted from, made and trusted once,
// as the program reads the file once at start-up.
struct TrustedAuthority {
    KeyAndCertificate authority = makeCertificateAuthority("KESTO test authority");
    std::string pem = pemText(authority.certificate.get());
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("test-authority.pem"));

    TrustedAuthority() {
        QFile file(path);
        if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
            file.write(pem.data(), static_cast<qint64>(pem.size())) !=
                static_cast<qint64>(pem.size())) {
            throw std::runtime_error("can't write the test authority");
        }
        file.close();
        qputenv(extraCaFileVariable, path.toUtf8());
        trustExtraCertificateAuthorities();
    }
};

TrustedAuthority& trustedAuthority() {
    static TrustedAuthority authority;
    return authority;
}

// Whether the client of an open answer has hung up: it sends nothing while it reads an
// answer, so anything readable is its close.
bool peerClosed(const httplib::Request& request) {
    if (request.ssl == nullptr) return false;
    pollfd descriptor{SSL_get_fd(request.ssl), POLLIN | POLLRDHUP, 0};
    return poll(&descriptor, 1, 0) != 0;
}

// The headers the library adds to every request for the connection's two ends.
bool isAddressHeader(const std::string& name) {
    for (const char* added : {"LOCAL_ADDR", "LOCAL_PORT", "REMOTE_ADDR", "REMOTE_PORT"}) {
        if (name == added) return true;
    }
    return false;
}

}  // namespace

ScriptedAnswer ScriptedAnswer::json(int status, std::string body) {
    ScriptedAnswer answer;
    answer.status = status;
    answer.headers = {{"Content-Type", "application/json"}};
    answer.body = std::move(body);
    return answer;
}

ScriptedAnswer ScriptedAnswer::bytes(int status, std::string body) {
    ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

ScriptedAnswer ScriptedAnswer::chunked(std::string contentType, std::vector<std::string> chunks,
                                       std::chrono::milliseconds chunkDelay) {
    ScriptedAnswer answer;
    if (!contentType.empty()) answer.headers = {{"Content-Type", std::move(contentType)}};
    answer.chunks = std::move(chunks);
    answer.chunkDelay = chunkDelay;
    return answer;
}

ScriptedAnswer ScriptedAnswer::eventStream(std::vector<std::string> chunks) {
    ScriptedAnswer answer = chunked("text/event-stream", std::move(chunks), {});
    answer.staysOpen = true;
    return answer;
}

ScriptedAnswer ScriptedAnswer::rawBytes(std::string head, std::string piece, std::size_t count) {
    ScriptedAnswer answer;
    answer.raw = std::move(head);
    answer.rawRepeated = std::move(piece);
    answer.rawRepeatCount = count;
    return answer;
}

ScriptedAnswer ScriptedAnswer::closingKeptConnection(std::string body) {
    ScriptedAnswer answer =
        rawBytes("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n" + body,
                 "", 1);
    answer.rawClosesTls = true;
    return answer;
}

ScriptedAnswer ScriptedAnswer::redirect(std::string location) {
    ScriptedAnswer answer;
    answer.status = 302;
    answer.headers = {{"Location", std::move(location)}};
    return answer;
}

ScriptedAnswer ScriptedAnswer::repeating(std::string contentType, std::string head,
                                         std::string piece, std::size_t count) {
    ScriptedAnswer answer = chunked(std::move(contentType), {std::move(head)}, {});
    answer.repeated = std::move(piece);
    answer.repeatCount = count;
    return answer;
}

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return std::nullopt;
}

// What the server's threads and the test share, under one lock.
struct HttpsTestServer::State {
    struct Stream {
        std::deque<std::string> pending;
        bool closed = false;
    };

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    // The sockets of the connections whose TLS objects live, from their handshake's start.
    std::set<int> sockets;
    std::map<std::string, ScriptedAnswer> byPath;
    std::deque<ScriptedAnswer> queue;
    std::vector<RecordedRequest> requests;
    std::list<Stream> streams;
    std::size_t chunkedBytesSent = 0;
    std::size_t rawBytesSent = 0;
    std::size_t rawConnectionsEnded = 0;
    bool released = false;
    std::size_t held = 0;
    std::size_t mostHeld = 0;

    // Ends every connection under way: whatever it waits for, its client's bytes or room to
    // write, it sees its socket shut, so that a stop never waits on a peer.
    void stop();

    // The info callback of the server's TLS context: a connection's socket is noted as its
    // handshake starts, before anything is read from it.
    static void noteHandshake(const SSL* ssl, int where, int result);
    // Frees a connection's note with its TLS object, which the library frees before it closes
    // the socket: a socket number that is closed, and maybe taken by another, is never shut.
    static void forgetConnection(void* ssl, void* state, CRYPTO_EX_DATA* data, int index,
                                 long argument, void* pointer);
    static int connectionIndex();

    void serve(const httplib::Request& request, httplib::Response& response);
    bool sendChunks(const ScriptedAnswer& answer, const httplib::Request& request,
                    httplib::DataSink& sink);
    void sendRaw(const ScriptedAnswer& answer, const httplib::Request& request);
    // Waits `delay`; false when the server stops first.
    bool sleep(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds delay) {
        return !changed.wait_for(lock, delay, [this] { return stopping; });
    }
};

int HttpsTestServer::State::connectionIndex() {
    static const int index =
        SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &State::forgetConnection);
    return index;
}

void HttpsTestServer::State::noteHandshake(const SSL* ssl, int where, int) {
    if ((where & SSL_CB_HANDSHAKE_START) == 0) return;
    auto* state = static_cast<State*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    const int socket = SSL_get_fd(ssl);
    if (state == nullptr || socket < 0) return;
    // The library hands its callbacks the connection's own object as const.
    SSL_set_ex_data(const_cast<SSL*>(ssl), connectionIndex(), state);
    std::lock_guard lock(state->mutex);
    state->sockets.insert(socket);
    // A connection taken from the queue after the stop ends before its handshake waits.
    if (state->stopping) ::shutdown(socket, SHUT_RDWR);
}

void HttpsTestServer::State::forgetConnection(void* ssl, void* state, CRYPTO_EX_DATA*, int, long,
                                              void*) {
    // Called for every TLS object of the process, the client's too; only the server's name a
    // state.
    if (state == nullptr) return;
    auto* owner = static_cast<State*>(state);
    std::lock_guard lock(owner->mutex);
    owner->sockets.erase(SSL_get_fd(static_cast<SSL*>(ssl)));
}

void HttpsTestServer::State::stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        for (const int socket : sockets) ::shutdown(socket, SHUT_RDWR);
    }
    changed.notify_all();
}

void HttpsTestServer::State::serve(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex);
    RecordedRequest record{request.method, request.target, request.path, {}, request.body};
    for (const auto& [name, value] : request.headers) {
        if (!isAddressHeader(name)) record.headers.emplace_back(name, value);
    }
    requests.push_back(std::move(record));
    // The library would compress what the client accepts, holding back chunks until its
    // compressor fills; the scripted bytes go out as they are. The request is the library's
    // own non-const object, handed over as const.
    const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");

    ScriptedAnswer answer;
    if (!queue.empty()) {
        answer = std::move(queue.front());
        queue.pop_front();
    } else if (auto found = byPath.find(request.path); found != byPath.end()) {
        answer = found->second;
    } else {
        answer = ScriptedAnswer::json(
            404, R"({"error":"nothing scripted for )" + request.path + R"("})");
    }
    if (answer.held) {
        mostHeld = std::max(mostHeld, ++held);
        changed.wait(lock, [this] { return stopping || released; });
        --held;
        if (stopping) return;
    }
    if (!sleep(lock, answer.delay)) return;
    lock.unlock();
    if (answer.raw) {
        sendRaw(answer, request);
        return;
    }

    response.status = answer.status;
    std::string contentType;
    for (const auto& [name, value] : answer.headers) {
        if (strcasecmp(name.c_str(), "Content-Type") == 0) {
            contentType = value;
        } else {
            response.set_header(name, value);
        }
    }
    if (answer.chunks.empty() && answer.repeated.empty() && !answer.staysOpen) {
        if (!contentType.empty()) response.set_header("Content-Type", contentType);
        // These statuses carry no body; bytes after one would be read as the next answer.
        const bool bodiless = answer.status < 200 || answer.status == 204 || answer.status == 304;
        if (!bodiless) response.body = answer.body;
        return;
    }
    response.set_chunked_content_provider(
        contentType, [this, answer, &request](size_t, httplib::DataSink& sink) {
            // The library calls a provider again until it is done; false drops the connection.
            if (!sendChunks(answer, request, sink)) return false;
            sink.done();
            return true;
        });
}

bool HttpsTestServer::State::sendChunks(const ScriptedAnswer& answer,
                                        const httplib::Request& request, httplib::DataSink& sink) {
    std::unique_lock lock(mutex);
    // Writes outside the lock: a client that doesn't read blocks the write.
    const auto write = [&](const std::string& chunk) {
        lock.unlock();
        const bool written = sink.write(chunk.data(), chunk.size());
        lock.lock();
        if (written) chunkedBytesSent += chunk.size();
        return written;
    };
    for (const std::string& chunk : answer.chunks) {
        if (!sleep(lock, answer.chunkDelay)) return false;
        if (!write(chunk)) return false;
    }
    const bool endless = !answer.repeated.empty() && answer.repeatCount == 0;
    if (!answer.staysOpen && !endless) {
        for (std::size_t sent = 0; sent < answer.repeatCount; ++sent) {
            if (stopping || !write(answer.repeated)) return false;
        }
        return true;
    }

    Stream& stream = streams.emplace_back();
    const auto forget = [&] {
        for (auto it = streams.begin(); it != streams.end(); ++it) {
            if (&*it == &stream) {
                streams.erase(it);
                break;
            }
        }
    };
    for (std::size_t sent = 0; endless || sent < answer.repeatCount; ++sent) {
        if (stopping || stream.closed) break;
        if (!write(answer.repeated)) {
            forget();
            return false;
        }
    }
    if (!answer.staysOpen) stream.closed = true;
    while (true) {
        changed.wait_for(lock, std::chrono::milliseconds(20),
                         [&] { return stopping || stream.closed || !stream.pending.empty(); });
        if (stopping || (stream.closed && stream.pending.empty())) {
            const bool finish = !stopping;
            forget();
            return finish;
        }
        if (stream.pending.empty()) {
            if (!peerClosed(request)) continue;
            forget();
            return false;
        }
        std::string chunk = std::move(stream.pending.front());
        stream.pending.pop_front();
        if (!write(chunk)) {
            forget();
            return false;
        }
    }
}

void HttpsTestServer::State::sendRaw(const ScriptedAnswer& answer,
                                     const httplib::Request& request) {
    if (request.ssl == nullptr) return;
    // The connection's own, which the library hands over as const.
    SSL* ssl = const_cast<SSL*>(request.ssl);
    const auto write = [&](const std::string& bytes) {
        if (bytes.empty()) return true;
        const int written = SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
        if (written <= 0) return false;
        std::lock_guard lock(mutex);
        rawBytesSent += static_cast<std::size_t>(written);
        return !stopping;
    };
    bool open = write(*answer.raw);
    for (std::size_t sent = 0; open && (answer.rawRepeatCount == 0 || sent < answer.rawRepeatCount);
         ++sent) {
        open = write(answer.rawRepeated);
    }
    if (answer.rawStaysOpen) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return stopping; });
    }
    if (answer.rawClosesTls) SSL_shutdown(ssl);
    // What the library would write after the handler finds the connection gone.
    ::shutdown(SSL_get_fd(ssl), SHUT_RDWR);
    std::lock_guard lock(mutex);
    ++rawConnectionsEnded;
}

HttpsTestServer::HttpsTestServer(Trust trust, int port)
    : HttpsTestServer(trust, port, Handshake::usual) {}

HttpsTestServer::HttpsTestServer(Handshake handshake)
    : HttpsTestServer(Trust::trusted, 0, handshake) {}

HttpsTestServer::HttpsTestServer(Trust trust, int port, Handshake handshake)
    : state_(std::make_shared<State>()) {
    KeyAndCertificate untrustedAuthority;
    const KeyAndCertificate* authority = &untrustedAuthority;
    Validity validity;
    if (trust == Trust::untrusted) {
        untrustedAuthority = makeCertificateAuthority("KESTO untrusted test authority");
    } else {
        authority = &trustedAuthority().authority;
    }
    constexpr long day = 24 * 3600;
    if (trust == Trust::notYetValid) validity = {day, 2 * day};
    if (trust == Trust::expired) validity = {-2 * day, -day};
    const KeyAndCertificate identity = issueServerCertificate(
        *authority, validity, handshake == Handshake::rsa1024Key ? makeRsaKey(1024) : KeyPointer());

    // A raw answer writes to a client that may have hung up.
    signal(SIGPIPE, SIG_IGN);
    // The server takes its own references to the certificate and the key.
    if (handshake == Handshake::usual) {
        server_ =
            std::make_unique<httplib::SSLServer>(identity.certificate.get(), identity.key.get());
    } else {
        // What OpenSSL would refuse to offer at its usual security level.
        server_ = std::make_unique<httplib::SSLServer>([&](SSL_CTX& context) {
            SSL_CTX_set_security_level(&context, 0);
            if (handshake == Handshake::tls10Only &&
                (SSL_CTX_set_min_proto_version(&context, TLS1_VERSION) != 1 ||
                 SSL_CTX_set_max_proto_version(&context, TLS1_VERSION) != 1 ||
                 SSL_CTX_set_cipher_list(&context, "DEFAULT@SECLEVEL=0") != 1)) {
                return false;
            }
            return SSL_CTX_use_certificate(&context, identity.certificate.get()) == 1 &&
                   SSL_CTX_use_PrivateKey(&context, identity.key.get()) == 1;
        });
    }
    if (!server_->is_valid()) throw std::runtime_error("the test server's TLS setup failed");
    server_->new_task_queue = [] { return new httplib::ThreadPool(24); };
    server_->set_keep_alive_max_count(1000);
    // An answer goes out in more than one write; without this each waits for the client's
    // delayed acknowledgement of the one before, some 40 ms.
    server_->set_tcp_nodelay(true);
    // An idle kept connection holds one of the pool's threads; it ends after a second.
    server_->set_keep_alive_timeout(1);
    server_->set_read_timeout(clientSilence);
    // A client may leave an answer unread for as long as a test waits: tests bound the
    // client, not the server.
    server_->set_write_timeout(patience);
    SSL_CTX* context = server_->ssl_context();
    SSL_CTX_set_app_data(context, state_.get());
    SSL_CTX_set_info_callback(context, &State::noteHandshake);
    const auto handler = [state = state_](const httplib::Request& request,
                                          httplib::Response& response) {
        state->serve(request, response);
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Patch(".*", handler);
    server_->Delete(".*", handler);
    server_->Options(".*", handler);

    port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                      : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ <= 0) throw std::runtime_error("the test server can't listen on 127.0.0.1");
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    // A stop that comes before the accept loop runs would be lost, and the join would hang.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpsTestServer::~HttpsTestServer() {
    stopServing();
    if (heldPort_ >= 0) ::close(heldPort_);
}

void HttpsTestServer::stopServing() {
    if (!thread_.joinable()) return;
    state_->stop();
    server_->stop();
    thread_.join();
}

void HttpsTestServer::stop() {
    stopServing();
    if (heldPort_ >= 0) return;
    heldPort_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Beside the connections the server ended, which hold the port a while, as the server's own
    // sockets did.
    const int reuse = 1;
    ::setsockopt(heldPort_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    ::setsockopt(heldPort_, SOL_SOCKET, SO_REUSEPORT, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    if (::bind(heldPort_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("the stopped test server's port was taken");
    }
}

QUrl HttpsTestServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port_) + path);
}

void HttpsTestServer::answer(const std::string& path, ScriptedAnswer answer) {
    std::lock_guard lock(state_->mutex);
    state_->byPath[path] = std::move(answer);
}

void HttpsTestServer::enqueue(ScriptedAnswer answer) {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(answer));
}

void HttpsTestServer::release() {
    {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
    }
    state_->changed.notify_all();
}

size_t HttpsTestServer::heldCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->held;
}

size_t HttpsTestServer::mostHeldAtOnce() const {
    std::lock_guard lock(state_->mutex);
    return state_->mostHeld;
}

void HttpsTestServer::push(const std::string& chunk) {
    {
        std::lock_guard lock(state_->mutex);
        for (State::Stream& stream : state_->streams) stream.pending.push_back(chunk);
    }
    state_->changed.notify_all();
}

void HttpsTestServer::closeStreams() {
    {
        std::lock_guard lock(state_->mutex);
        for (State::Stream& stream : state_->streams) stream.closed = true;
    }
    state_->changed.notify_all();
}

size_t HttpsTestServer::openStreamCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->streams.size();
}

bool HttpsTestServer::waitForOpenStreams(size_t count, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor([&] { return openStreamCount() >= count; },
                           static_cast<int>(timeout.count()));
}

std::vector<RecordedRequest> HttpsTestServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::size_t HttpsTestServer::chunkedBytesSent() const {
    std::lock_guard lock(state_->mutex);
    return state_->chunkedBytesSent;
}

std::size_t HttpsTestServer::rawBytesSent() const {
    std::lock_guard lock(state_->mutex);
    return state_->rawBytesSent;
}

std::size_t HttpsTestServer::rawConnectionsEnded() const {
    std::lock_guard lock(state_->mutex);
    return state_->rawConnectionsEnded;
}

QString HttpsTestServer::trustedAuthorityFile() {
    return trustedAuthority().path;
}

}  // namespace kesto::test
