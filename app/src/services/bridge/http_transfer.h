#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

#include "services/bridge/transport_error.h"

namespace kesto {

// The most a server may send of an answer's header block, in all and a line: beyond either the
// transfer ends as too large, whatever its answer limit.
inline constexpr qint64 headerBlockLimit = 64 * 1024;
inline constexpr qint64 headerLineLimit = 8 * 1024;

// The longest a connection may take to be made, its TLS handshake included.
inline constexpr std::chrono::milliseconds connectionLimit = std::chrono::seconds(30);

// One HTTP request and its answer.
struct TransferRequest {
    QUrl url;
    // POST with "Content-Type: application/json" when present, else GET.
    std::optional<QByteArray> jsonBody;
    // How long the transfer may go without a byte arriving; the making of the connection is
    // bounded by this too, and never longer than connectionLimit.
    std::chrono::milliseconds silence = std::chrono::seconds(30);
    // The largest answer taken, its header blocks and its decoded body counted together; 0
    // for no bound but the header block's (a stream that may run for ever).
    qint64 answerBytes = 0;
    // The most of the body held unread: the rest waits in the network until the reader has
    // taken what came. 0 to take every byte as it comes.
    qint64 readBuffer = 0;
    // Whether the answer may come compressed (gzip, deflate, zstd, brotli); it is counted as
    // decoded. A stream asks for its bytes as they are, so that a piece held back stays small.
    bool compressed = true;

    // A GET of `url` with the other fields as they are above.
    static TransferRequest get(QUrl url) {
        TransferRequest request;
        request.url = std::move(url);
        return request;
    }
};

// A transfer over libcurl, driven from the main thread's event loop: no thread is held for it.
// It follows a redirect only within its URL's origin (scheme, host and port) and refuses any
// other. Its signals come from the event loop, never from inside the transfer's own work, so a
// slot may delete it. Deleting it ends the transfer and closes a connection it was making.
class HttpTransfer final : public QObject {
    Q_OBJECT

  public:
    // Starts `request` at once; the trust of start-up is settled first (see tls_trust.h).
    explicit HttpTransfer(TransferRequest request, QObject* parent = nullptr);
    ~HttpTransfer() override;
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    const QUrl& url() const { return request_.url; }
    bool isFinished() const { return finished_; }
    // The status of the answer that is not followed on, once its headers have ended.
    std::optional<int> status() const { return status_; }
    qint64 bytesAvailable() const { return buffer_.size(); }
    // Takes up to `most` bytes of the body that came.
    QByteArray read(qint64 most);
    // Why the transfer ended without a whole answer; nothing while it runs or once it has one.
    const std::optional<TransportError>& failure() const { return failure_; }
    // Whether it ended because its answer passed a limit.
    bool endedTooLarge() const { return tooLarge_; }
    // Header and body bytes that came, decoded.
    qint64 answerBytesTaken() const { return headerBytes_ + bodyBytes_; }

    // Ends the transfer at once as failed with `failure`, unless it has ended already.
    void fail(TransportError failure);

    // For the transfers' driver.
    struct Easy;
    void completed(int code);

  signals:
    void headersReceived();
    void readyRead();
    void finished();

  private:
    friend struct Easy;
    std::size_t takeHeader(const char* data, std::size_t size);
    std::size_t takeBody(const char* data, std::size_t size);
    // The connection is made and a request is about to go on it; false refuses it.
    bool requestStarting();
    // Marks a signal to send from the event loop.
    void announce(void (HttpTransfer::*signal)());
    void end();
    TransportError failureOf(int code) const;
    // The sentence of a failed TLS handshake, which curl ended with `code`.
    QString handshakeFailure(int code) const;
    bool sameOrigin(const QUrl& other) const;

    TransferRequest request_;
    std::unique_ptr<Easy> easy_;
    QTimer silence_;
    QByteArray buffer_;
    std::optional<int> status_;
    // An interim status whose headers ended, with nothing after it yet.
    std::optional<int> interimStatus_;
    std::optional<TransportError> failure_;
    // Set by a callback that refused the answer, for the code that ends it.
    std::optional<TransportError> refusal_;
    qint64 headerBytes_ = 0;
    qint64 blockBytes_ = 0;
    qint64 bodyBytes_ = 0;
    bool locationSeen_ = false;
    bool connected_ = false;
    bool requestStarted_ = false;
    // The header bytes that had come when the last request started.
    qint64 headerBytesAtStart_ = 0;
    bool paused_ = false;
    bool finished_ = false;
    bool tooLarge_ = false;
    bool resentOnFreshConnection_ = false;
};

// Closes the connections kept alive for the next request, now or, while a transfer runs, once
// none does. For a trust that changed, and the end of the program's work.
void forgetConnections();

// Deletes every transfer still in flight. For the end of the program's work.
void dropEveryTransfer();

}  // namespace kesto
