#include "services/bridge/http_transfer.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "services/bridge/curl_library.h"
#include "services/bridge/tls_trust.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

// libcurl's calls, once a transfer has opened it: every caller below runs for a transfer that
// did.
const CurlLibrary& curl() {
    return *openCurl().library;
}

// The redirects one request follows at most, each within its origin.
constexpr long redirectLimit = 10;

// The idle connections kept for reuse.
constexpr long keptConnections = 16;

// The connections waited for at once to one origin: each costs the main thread its TLS set-up,
// a millisecond or more, and a Review's sixteen at once held it past a frame. The transfers
// after them wait until one has its connection, and may then reuse one they left.
constexpr std::ptrdiff_t connectingAtOnce = 4;

// What the event loop watches of one socket curl uses.
struct SocketWatch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

void retire(QSocketNotifier*& notifier) {
    if (!notifier) return;
    // Disabled at once, so that a socket of the same number made meanwhile may be watched
    // anew; deleted later, since this may run inside the notifier's own signal.
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

// A transfer and the origin whose connection it waits for.
struct Start {
    HttpTransfer* transfer;
    CURL* easy;
    QString origin;
    // A request that is never sent again, which must not go on a connection that is ending.
    bool goesOnce;
};

auto startOf(const HttpTransfer& transfer) {
    return [&transfer](const Start& start) { return start.transfer == &transfer; };
}

// Drives every transfer through one curl multi handle from the main thread's event loop: curl
// names the sockets to watch and the time of its next look, and the loop wakes it for either.
class Driver final : public QObject {
  public:
    Driver() : QObject(QCoreApplication::instance()) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }

    ~Driver() override {
        for (HttpTransfer* transfer : std::vector<HttpTransfer*>(transfers_)) delete transfer;
        closeMulti();
    }

    static Driver& instance() {
        static QPointer<Driver> driver;
        if (!driver) driver = new Driver();
        return *driver;
    }

    // Starts `transfer` to `origin` (its scheme, host and port) once fewer than
    // connectingAtOnce of that origin's are still waiting for their connection.
    void add(HttpTransfer& transfer, CURL* easy, QString origin, bool goesOnce) {
        transfers_.push_back(&transfer);
        waiting_.push_back(Start{&transfer, easy, std::move(origin), goesOnce});
        startWaiting();
    }

    // `transfer` has its connection, made or reused; called from inside curl's work.
    void connected(HttpTransfer& transfer) {
        if (std::erase_if(connecting_, startOf(transfer)) > 0) {
            QMetaObject::invokeMethod(
                this, [this] { startWaiting(); }, Qt::QueuedConnection);
        }
    }

    void remove(HttpTransfer& transfer, CURL* easy) {
        std::erase(transfers_, &transfer);
        const bool started = std::erase_if(waiting_, startOf(transfer)) == 0;
        const bool wasConnecting = std::erase_if(connecting_, startOf(transfer)) > 0;
        if (started && multi_) curl().multiRemoveHandle(multi_, easy);
        if (wasConnecting) startWaiting();
        if (transfers_.empty() && forgetPending_) closeMulti();
    }

    void forget() {
        if (transfers_.empty()) {
            closeMulti();
        } else {
            forgetPending_ = true;
        }
    }

    void dropAll() {
        for (HttpTransfer* transfer : std::vector<HttpTransfer*>(transfers_)) delete transfer;
    }

    // Sends `easy` again from its start, on a connection made for it.
    void restart(CURL* easy) {
        curl().multiRemoveHandle(multi(), easy);
        curl().easySetopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl().multiAddHandle(multi(), easy);
    }

    // Whether a socket of curl's has something to read or was closed by its peer. A connection
    // kept for reuse has nothing to read but its end: a server that drops it sends TLS's close,
    // which curl 7.88 takes for a live connection's bytes. One in use may have its answer
    // waiting, which makes this say yes too.
    bool connectionEnding() const {
        std::vector<pollfd> watched;
        for (const curl_socket_t socket : sockets_) {
            watched.push_back(pollfd{socket, POLLIN | POLLRDHUP, 0});
        }
        return poll(watched.data(), watched.size(), 0) > 0;
    }

    // Every socket curl opens and closes, so that connectionEnding() can look at them.
    void watchSockets(CURL* easy) {
        curl().easySetopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Driver::openSocket);
        curl().easySetopt(easy, CURLOPT_OPENSOCKETDATA, this);
        curl().easySetopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Driver::closeSocket);
        curl().easySetopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    }

  private:
    void startWaiting() {
        for (auto next = waiting_.begin(); next != waiting_.end();) {
            const auto sameOrigin = [&](const Start& start) {
                return start.origin == next->origin;
            };
            if (std::count_if(connecting_.begin(), connecting_.end(), sameOrigin) >=
                connectingAtOnce) {
                ++next;
                continue;
            }
            connecting_.push_back(*next);
            CURL* easy = next->easy;
            if (next->goesOnce && connectionEnding()) {
                curl().easySetopt(easy, CURLOPT_FRESH_CONNECT, 1L);
            }
            next = waiting_.erase(next);
            curl().multiAddHandle(multi(), easy);
        }
    }

    CURLM* multi() {
        if (!multi_) {
            multi_ = curl().multiInit();
            curl().multiSetopt(multi_, CURLMOPT_SOCKETFUNCTION, &Driver::onSocket);
            curl().multiSetopt(multi_, CURLMOPT_SOCKETDATA, this);
            curl().multiSetopt(multi_, CURLMOPT_TIMERFUNCTION, &Driver::onTimer);
            curl().multiSetopt(multi_, CURLMOPT_TIMERDATA, this);
            // Kept alive for the next requests, however few transfers are left running: the
            // default bound follows the number of transfers and closes most of a burst's.
            curl().multiSetopt(multi_, CURLMOPT_MAXCONNECTS, keptConnections);
        }
        return multi_;
    }

    void closeMulti() {
        forgetPending_ = false;
        if (!multi_) return;
        // Closing calls onSocket for every socket it closes.
        CURLM* closing = std::exchange(multi_, nullptr);
        curl().multiCleanup(closing);
        timer_.stop();
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void* data) {
        auto& driver = *static_cast<Driver*>(self);
        auto* watch = static_cast<SocketWatch*>(data);
        if (what == CURL_POLL_REMOVE) {
            if (watch) {
                retire(watch->read);
                retire(watch->write);
                delete watch;
            }
            if (driver.multi_) curl().multiAssign(driver.multi_, socket, nullptr);
            return 0;
        }
        if (!watch) {
            watch = new SocketWatch;
            curl().multiAssign(driver.multi_, socket, watch);
        }
        driver.watchFor(watch->read, socket, QSocketNotifier::Read,
                        what == CURL_POLL_IN || what == CURL_POLL_INOUT, CURL_CSELECT_IN);
        driver.watchFor(watch->write, socket, QSocketNotifier::Write,
                        what == CURL_POLL_OUT || what == CURL_POLL_INOUT, CURL_CSELECT_OUT);
        return 0;
    }

    void watchFor(QSocketNotifier*& notifier, curl_socket_t socket, QSocketNotifier::Type type,
                  bool wanted, int event) {
        if (!wanted) {
            if (notifier) notifier->setEnabled(false);
            return;
        }
        if (!notifier) {
            notifier = new QSocketNotifier(socket, type, this);
            connect(notifier, &QSocketNotifier::activated, this,
                    [this, socket, event] { act(socket, event); });
        }
        notifier->setEnabled(true);
    }

    static curl_socket_t openSocket(void* self, curlsocktype, curl_sockaddr* address) {
        const curl_socket_t socket =
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (socket != CURL_SOCKET_BAD) static_cast<Driver*>(self)->sockets_.insert(socket);
        return socket;
    }

    static int closeSocket(void* self, curl_socket_t socket) {
        static_cast<Driver*>(self)->sockets_.erase(socket);
        return ::close(socket);
    }

    static int onTimer(CURLM*, long milliseconds, void* self) {
        auto& driver = *static_cast<Driver*>(self);
        if (milliseconds < 0) {
            driver.timer_.stop();
        } else {
            // From the event loop: curl must not be called again from inside its own work.
            driver.timer_.start(static_cast<int>(milliseconds));
        }
        return 0;
    }

    void act(curl_socket_t socket, int events) {
        if (!multi_) return;
        int running = 0;
        curl().multiSocketAction(multi_, socket, events, &running);
        // Each transfer that ended leaves the multi handle, which may close it.
        while (multi_) {
            int left = 0;
            CURLMsg* message = curl().multiInfoRead(multi_, &left);
            if (!message) break;
            if (message->msg != CURLMSG_DONE) continue;
            char* owner = nullptr;
            curl().easyGetinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
            const CURLcode code = message->data.result;
            if (owner) reinterpret_cast<HttpTransfer*>(owner)->completed(code);
        }
    }

    CURLM* multi_ = nullptr;
    QTimer timer_;
    std::vector<HttpTransfer*> transfers_;
    std::vector<Start> waiting_;
    std::vector<Start> connecting_;
    std::set<curl_socket_t> sockets_;
    bool forgetPending_ = false;
};

int portOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
}

// Hands the connection the program's one parsed store of authorities (tls_trust.h), instead of
// the system's bundle that curl would parse again for every connection.
CURLcode useSharedAuthorities(CURL*, void* context, void*) {
    X509_STORE* store = sharedTrustStore();
    if (!store) return CURLE_SSL_CACERT_BADFILE;
    curl().sslCtxSet1CertStore(static_cast<SSL_CTX*>(context), store);
    return CURLE_OK;
}

}  // namespace

// The easy handle of a transfer and what curl reads while it runs.
struct HttpTransfer::Easy {
    CURL* handle = curl().easyInit();
    curl_slist* headers = nullptr;
    QByteArray url;
    QByteArray body;
    char error[CURL_ERROR_SIZE] = {};

    ~Easy() {
        curl().easyCleanup(handle);
        curl().slistFreeAll(headers);
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
        return static_cast<HttpTransfer*>(self)->takeHeader(data, size * count);
    }
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self) {
        return static_cast<HttpTransfer*>(self)->takeBody(data, size * count);
    }
    static int onConnected(void* self, char*, char*, int, int) {
        return static_cast<HttpTransfer*>(self)->requestStarting() ? CURL_PREREQFUNC_OK
                                                                   : CURL_PREREQFUNC_ABORT;
    }
};

HttpTransfer::HttpTransfer(TransferRequest request, QObject* parent)
    : QObject(parent), request_(std::move(request)) {
    settleTrustNow();
    const CurlOpening& opening = openCurl();
    if (!opening.library) {
        // Told from the event loop, as every other end.
        failure_ = TransportError(TransportFailure::connectionFailed, opening.failure);
        finished_ = true;
        announce(&HttpTransfer::finished);
        return;
    }
    easy_ = std::make_unique<Easy>();
    CURL* easy = easy_->handle;
    easy_->url = request_.url.toEncoded();
    curl().easySetopt(easy, CURLOPT_URL, easy_->url.constData());
    curl().easySetopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(this));
    curl().easySetopt(easy, CURLOPT_ERRORBUFFER, easy_->error);
    curl().easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // HTTP/1.1 only, whose header block is the one bounded below; the bridge speaks it.
    curl().easySetopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl().easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easySetopt(easy, CURLOPT_MAXREDIRS, redirectLimit);
    const auto connecting = std::min(request_.silence, connectionLimit);
    curl().easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connecting.count()));
    // TLS 1.2 at least; an older server is refused in the handshake, for what it is.
    curl().easySetopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl().easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // No bundle or folder of curl's own: the store handed over below is the whole trust.
    curl().easySetopt(easy, CURLOPT_CAINFO, nullptr);
    curl().easySetopt(easy, CURLOPT_CAPATH, nullptr);
    curl().easySetopt(easy, CURLOPT_SSL_CTX_FUNCTION, &useSharedAuthorities);
    if (request_.compressed) curl().easySetopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl().easySetopt(easy, CURLOPT_HEADERFUNCTION, &Easy::onHeader);
    curl().easySetopt(easy, CURLOPT_HEADERDATA, this);
    curl().easySetopt(easy, CURLOPT_WRITEFUNCTION, &Easy::onBody);
    curl().easySetopt(easy, CURLOPT_WRITEDATA, this);
    curl().easySetopt(easy, CURLOPT_PREREQFUNCTION, &Easy::onConnected);
    curl().easySetopt(easy, CURLOPT_PREREQDATA, this);
    if (request_.jsonBody) {
        easy_->body = *request_.jsonBody;
        easy_->headers = curl().slistAppend(nullptr, "Content-Type: application/json");
        curl().easySetopt(easy, CURLOPT_HTTPHEADER, easy_->headers);
        curl().easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t>(easy_->body.size()));
        curl().easySetopt(easy, CURLOPT_POSTFIELDS, easy_->body.constData());
    }
    Driver::instance().watchSockets(easy);

    silence_.setSingleShot(true);
    connect(&silence_, &QTimer::timeout, this, [this] {
        fail(TransportError(TransportFailure::timedOut,
                            connected_ ? QStringLiteral("the request timed out")
                                       : QStringLiteral("the connection timed out")));
    });
    silence_.start(request_.silence);
    const QUrl& url = request_.url;
    // A POST goes once (requestStarting).
    Driver::instance().add(*this, easy,
                           url.scheme().toLower() + u"://"_s + url.host().toLower() + u':' +
                               QString::number(portOf(url)),
                           request_.jsonBody.has_value());
}

HttpTransfer::~HttpTransfer() {
    end();
}

QByteArray HttpTransfer::read(qint64 most) {
    QByteArray piece;
    if (most >= buffer_.size()) {
        piece = std::exchange(buffer_, {});
    } else {
        piece = buffer_.first(most);
        buffer_.remove(0, most);
    }
    if (paused_ && !finished_ &&
        (request_.readBuffer == 0 || buffer_.size() < request_.readBuffer)) {
        paused_ = false;
        // May hand over what was held back at once.
        curl().easyPause(easy_->handle, CURLPAUSE_CONT);
    }
    return piece;
}

void HttpTransfer::fail(TransportError failure) {
    if (finished_) return;
    failure_ = std::move(failure);
    end();
    announce(&HttpTransfer::finished);
}

void HttpTransfer::completed(int code) {
    if (finished_) return;
    if (code == CURLE_OUT_OF_MEMORY && !refusal_) {
        // What curl says of a header line past its own bound, longer than any it passes on.
        tooLarge_ = true;
        refusal_ =
            TransportError(TransportFailure::tooLarge, QStringLiteral("the answer was too large"));
    }
    // A server that ends the connection after an interim status has given that as its answer.
    if ((code == CURLE_GOT_NOTHING || code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR) &&
        !refusal_ && !status_ && interimStatus_) {
        status_ = interimStatus_;
        announce(&HttpTransfer::headersReceived);
        end();
        announce(&HttpTransfer::finished);
        return;
    }
    // A server may drop a connection it kept alive at any time. curl then sends a GET again,
    // but on the next connection it kept, which may have been dropped too, and gives up after
    // five; once more on a connection of its own settles it.
    const bool closedUnanswered =
        code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING;
    long connectionsMade = 0;
    curl().easyGetinfo(easy_->handle, CURLINFO_NUM_CONNECTS, &connectionsMade);
    if (closedUnanswered && !request_.jsonBody && !refusal_ && headerBytes_ == 0 &&
        connectionsMade == 0 && !resentOnFreshConnection_) {
        resentOnFreshConnection_ = true;
        Driver::instance().restart(easy_->handle);
        return;
    }
    if (code != CURLE_OK) {
        failure_ = refusal_ ? *refusal_ : failureOf(code);
    } else {
        // The last answer's: one without a body may end before its headers were announced.
        long status = 0;
        curl().easyGetinfo(easy_->handle, CURLINFO_RESPONSE_CODE, &status);
        if (!status_) announce(&HttpTransfer::headersReceived);
        status_ = static_cast<int>(status);
    }
    end();
    announce(&HttpTransfer::finished);
}

bool HttpTransfer::requestStarting() {
    connected_ = true;
    Driver::instance().connected(*this);
    // curl sends a request again, on a new connection, when a connection it kept alive closes
    // before any answer to it. A POST (a broadcast, a scan) goes once: a second start with no
    // answer since the first is that retry. A redirect follows an answer, and is let through.
    if (request_.jsonBody && requestStarted_ && headerBytes_ == headerBytesAtStart_) {
        refusal_ = TransportError(TransportFailure::closedEarly,
                                  QStringLiteral("the connection closed before the answer was "
                                                 "whole"));
        return false;
    }
    requestStarted_ = true;
    headerBytesAtStart_ = headerBytes_;
    return true;
}

void HttpTransfer::end() {
    if (finished_) return;
    finished_ = true;
    silence_.stop();
    Driver::instance().remove(*this, easy_->handle);
}

void HttpTransfer::announce(void (HttpTransfer::*signal)()) {
    QMetaObject::invokeMethod(this, signal, Qt::QueuedConnection);
}

bool HttpTransfer::sameOrigin(const QUrl& other) const {
    const QUrl& own = request_.url;
    return other.scheme().compare(own.scheme(), Qt::CaseInsensitive) == 0 &&
           other.host().compare(own.host(), Qt::CaseInsensitive) == 0 &&
           portOf(other) == portOf(own);
}

std::size_t HttpTransfer::takeHeader(const char* data, std::size_t size) {
    silence_.start(request_.silence);
    const auto length = static_cast<qint64>(size);
    const QByteArrayView line(data, length);
    // Every answer of the exchange, interim or redirect, starts a block of its own.
    if (line.startsWith("HTTP/")) {
        blockBytes_ = 0;
        locationSeen_ = false;
    }
    if (length > headerLineLimit || blockBytes_ + length > headerBlockLimit ||
        (request_.answerBytes > 0 && headerBytes_ + length + bodyBytes_ > request_.answerBytes)) {
        tooLarge_ = true;
        refusal_ =
            TransportError(TransportFailure::tooLarge, QStringLiteral("the answer was too large"));
        return 0;
    }
    headerBytes_ += length;
    blockBytes_ += length;

    long status = 0;
    curl().easyGetinfo(easy_->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status / 100 == 3 && line.size() > 9 &&
        QByteArrayView(line.first(9)).compare("location:", Qt::CaseInsensitive) == 0) {
        char* here = nullptr;
        curl().easyGetinfo(easy_->handle, CURLINFO_EFFECTIVE_URL, &here);
        const QUrl target =
            QUrl::fromEncoded(QByteArray(here ? here : ""))
                .resolved(QUrl::fromEncoded(line.sliced(9).trimmed().toByteArray()));
        locationSeen_ = true;
        if (!sameOrigin(target)) {
            refusal_ = TransportError(TransportFailure::redirectedElsewhere,
                                      QStringLiteral("the server sent the request elsewhere"));
            return 0;
        }
    }
    const bool blockEnds = line == "\r\n" || line == "\n";
    if (blockEnds && status == 101) {
        // No request asks to switch protocols; curl would read what follows as the body until
        // the time-out.
        refusal_ = TransportError(TransportFailure::unreadable,
                                  QStringLiteral("the server switched protocols unasked (101)"));
        return 0;
    }
    if (line.startsWith("HTTP/")) interimStatus_.reset();
    if (blockEnds && status / 100 == 1) interimStatus_ = static_cast<int>(status);
    if (blockEnds && status / 100 != 1) {
        // curl follows it.
        if (status / 100 == 3 && locationSeen_) return size;
        curl_off_t announced = -1;
        curl().easyGetinfo(easy_->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (request_.answerBytes > 0 && announced > request_.answerBytes - headerBytes_) {
            tooLarge_ = true;
            refusal_ = TransportError(TransportFailure::tooLarge,
                                      QStringLiteral("the answer was too large"));
            return 0;
        }
        status_ = static_cast<int>(status);
        announce(&HttpTransfer::headersReceived);
    }
    return size;
}

std::size_t HttpTransfer::takeBody(const char* data, std::size_t size) {
    silence_.start(request_.silence);
    if (request_.readBuffer > 0 && buffer_.size() >= request_.readBuffer) {
        // Handed over again once the reader has taken some.
        paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    bodyBytes_ += static_cast<qint64>(size);
    if (request_.answerBytes > 0 && headerBytes_ + bodyBytes_ > request_.answerBytes) {
        tooLarge_ = true;
        refusal_ =
            TransportError(TransportFailure::tooLarge, QStringLiteral("the answer was too large"));
        return 0;
    }
    buffer_.append(data, static_cast<qsizetype>(size));
    announce(&HttpTransfer::readyRead);
    return size;
}

TransportError HttpTransfer::failureOf(int code) const {
    // A connection that never opened carried nothing, but curl may have sent the request before,
    // on a kept connection that closed unanswered: the connection that failed is then its
    // retry's. Every request curl sends, on a connection new or reused, passes requestStarting.
    const RequestSent unmade = requestStarted_ ? RequestSent::maybe : RequestSent::never;
    switch (code) {
        case CURLE_COULDNT_CONNECT: {
            long osError = 0;
            curl().easyGetinfo(easy_->handle, CURLINFO_OS_ERRNO, &osError);
            if (osError == ECONNREFUSED) {
                return TransportError(TransportFailure::connectionRefused,
                                      QStringLiteral("Connection refused"), unmade);
            }
            return TransportError(TransportFailure::connectionFailed,
                                  QStringLiteral("the connection failed"), unmade);
        }
        case CURLE_COULDNT_RESOLVE_HOST:
            return TransportError(TransportFailure::hostNotFound,
                                  QStringLiteral("Host %1 not found").arg(request_.url.host()),
                                  unmade);
        case CURLE_OPERATION_TIMEDOUT:
            return TransportError(TransportFailure::timedOut,
                                  connected_ ? QStringLiteral("the request timed out")
                                             : QStringLiteral("the connection timed out"));
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return TransportError(TransportFailure::handshakeFailed, handshakeFailure(code),
                                  unmade);
        case CURLE_URL_MALFORMAT:
            return TransportError(TransportFailure::addressUnusable,
                                  QStringLiteral("the server address can't be used"));
        case CURLE_TOO_MANY_REDIRECTS:
            return TransportError(TransportFailure::tooManyRedirects,
                                  QStringLiteral("too many redirects"));
        case CURLE_UNSUPPORTED_PROTOCOL:
            return TransportError(TransportFailure::addressUnusable,
                                  QStringLiteral("the server sent the request elsewhere"));
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return TransportError(
                TransportFailure::closedEarly,
                QStringLiteral("the connection closed before the answer was whole"));
        default:
            return TransportError(TransportFailure::unreadable,
                                  QStringLiteral("the answer couldn't be read"));
    }
}

QString HttpTransfer::handshakeFailure(int code) const {
    const QString failed = QStringLiteral("SSL handshake failed");
    if (code == CURLE_PEER_FAILED_VERIFICATION) {
        long verdict = X509_V_OK;
        curl().easyGetinfo(easy_->handle, CURLINFO_SSL_VERIFYRESULT, &verdict);
        switch (verdict) {
            case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
            case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
            case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
            case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
                return failed + QStringLiteral(
                                    ": the server's certificate isn't from an authority this "
                                    "computer trusts");
            case X509_V_ERR_EE_KEY_TOO_SMALL:
            case X509_V_ERR_CA_KEY_TOO_SMALL:
                return failed + QStringLiteral(": the server's key is too weak");
            // A certificate outside its dates is most often a clock that is far off.
            case X509_V_ERR_CERT_NOT_YET_VALID:
                return failed + QStringLiteral(
                                    ": the server's certificate isn't valid yet, or this "
                                    "computer's clock is behind");
            case X509_V_ERR_CERT_HAS_EXPIRED:
                return failed + QStringLiteral(
                                    ": the server's certificate has expired, or this computer's "
                                    "clock is ahead");
            default:
                return failed + QStringLiteral(": the server's certificate isn't trusted");
        }
    }
    // Below the verdict on the certificate, only curl's description names OpenSSL's reason, as
    // "error:<code in hex>:…".
    const QByteArrayView described(easy_->error);
    const qsizetype at = described.indexOf("error:");
    if (at >= 0) {
        bool read = false;
        const unsigned long error = described.sliced(at + 6)
                                        .first(std::min<qsizetype>(8, described.size() - at - 6))
                                        .toULong(&read, 16);
        if (read && ERR_GET_LIB(error) == ERR_LIB_SSL) {
            switch (ERR_GET_REASON(error)) {
                case SSL_R_UNSUPPORTED_PROTOCOL:
                case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
                case SSL_R_VERSION_TOO_LOW:
                case SSL_R_WRONG_VERSION_NUMBER:
                    return failed +
                           QStringLiteral(": the server offers only TLS versions older than 1.2");
                case SSL_R_EE_KEY_TOO_SMALL:
                case SSL_R_CA_KEY_TOO_SMALL:
                    return failed + QStringLiteral(": the server's key is too weak");
                default:
                    break;
            }
        }
    }
    return failed;
}

void forgetConnections() {
    Driver::instance().forget();
}

void dropEveryTransfer() {
    Driver::instance().dropAll();
}

}  // namespace kesto
