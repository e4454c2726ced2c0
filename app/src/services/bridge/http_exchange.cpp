#include "services/bridge/http_exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "services/bridge/network_access.h"
#include "services/bridge/transport_error.h"

namespace kesto {

namespace {

// The most of an answer the reply buffers unread: the rest waits in the network until the
// exchange has taken what came.
constexpr qint64 answerPiece = 256 * 1024;

ExchangeCounters counters;

// Hands the reply back to the event loop however the exchange ends.
struct ReplyRelease {
    QPointer<QNetworkReply> reply;
    ~ReplyRelease() {
        if (reply) reply->deleteLater();
    }
};

// Counts the exchange for as long as its frame lives.
struct InFlight {
    InFlight() { ++counters.inFlight; }
    ~InFlight() { --counters.inFlight; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

enum class Ending { answered, tooLarge, pastDeadline };

// Takes an answer's bytes as they arrive, and ends the transfer once it passes its limit.
class AnswerIntake {
  public:
    AnswerIntake(QPointer<QNetworkReply> reply, qint64 limit)
        : reply_(std::move(reply)), limit_(limit) {}

    Ending ending() const { return ending_; }
    QByteArray take() { return std::exchange(received_, {}); }

    // Reads what has arrived, unless the transfer is ending.
    void read() {
        if (ending_ != Ending::answered || !reply_ || !reply_->isOpen()) return;
        const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
        const qint64 available = reply_->bytesAvailable();
        if ((announced.isValid() && announced.toLongLong() > limit_) ||
            received_.size() + available > limit_) {
            end(Ending::tooLarge);
            return;
        }
        if (available <= 0) return;
        received_ += reply_->read(available);
        counters.mostBytesHeld = std::max(counters.mostBytesHeld, received_.size());
    }

    // Ends the transfer by deleting the reply (see dropEveryRequest), later: this may run
    // inside one of its signals.
    void end(Ending why) {
        if (ending_ != Ending::answered || !reply_) return;
        ending_ = why;
        reply_->deleteLater();
    }

  private:
    QPointer<QNetworkReply> reply_;
    qint64 limit_;
    QByteArray received_;
    Ending ending_ = Ending::answered;
};

}  // namespace

const ExchangeCounters& exchangeCounters() {
    return counters;
}

void keepToOrigin(QNetworkRequest& request) {
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
}

QCoro::Task<HttpAnswer> exchange(QNetworkRequest request, TransferLimits limits,
                                 std::optional<QByteArray> body) {
    const InFlight running;
    request.setTransferTimeout(static_cast<int>(limits.silence.count()));
    keepToOrigin(request);
    co_await networkReady();
    QNetworkAccessManager& manager = networkAccess();
    const QPointer<QNetworkReply> reply =
        body ? manager.post(request, *body) : manager.get(request);
    const ReplyRelease release{reply};
    reply->setReadBufferSize(answerPiece);

    AnswerIntake intake(reply, limits.answerBytes);
    // Ends the connections below when the exchange ends, whichever way.
    QObject receiver;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &receiver, [&] { intake.read(); });
    QObject::connect(reply, &QNetworkReply::readyRead, &receiver, [&] { intake.read(); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &receiver,
                     [&] { intake.end(Ending::pastDeadline); });
    deadline.start(limits.deadline);

    co_await replyEnded(reply);
    deadline.stop();
    intake.read();
    switch (intake.ending()) {
        case Ending::tooLarge:
            ++counters.tooLarge;
            throw TransportError(QNetworkReply::UnknownContentError,
                                 QStringLiteral("the answer was too large"));
        case Ending::pastDeadline:
            ++counters.pastDeadline;
            throw TransportError(QNetworkReply::TimeoutError,
                                 QStringLiteral("the request timed out"));
        case Ending::answered:
            break;
    }
    // Dropped by the end of the program's work, whose failures nobody reads.
    if (!reply) {
        throw TransportError(QNetworkReply::OperationCanceledError,
                             QStringLiteral("the request was dropped"));
    }

    // Only an answer over HTTP has a status: Qt gives a local file's answer 200 once read.
    const bool http = request.url().scheme() == u"http" || request.url().scheme() == u"https";
    // Qt reports some statuses as errors; only a failure below the HTTP layer, or one that
    // left no status at all, means that no whole answer came.
    const QVariant status =
        http ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError &&
        (!status.isValid() || error < QNetworkReply::ContentAccessDenied)) {
        if (error == QNetworkReply::SslHandshakeFailedError) clearConnectionCacheWhenIdle();
        // Nothing aborts a request but its transfer time-out, which Qt reports as a cancel.
        if (error == QNetworkReply::OperationCanceledError) {
            throw TransportError(QNetworkReply::TimeoutError,
                                 QStringLiteral("the request timed out"));
        }
        throw TransportError(error, reply->errorString());
    }
    co_return HttpAnswer{status.isValid() ? status.toInt() : 0, intake.take()};
}

}  // namespace kesto
