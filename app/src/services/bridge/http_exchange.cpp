/*
 * Runs one HTTP request as a coroutine over HttpTransfer. It waits for the network, starts the
 * transfer, arms a deadline for the whole exchange and sleeps until the transfer ends, then throws
 * the transfer's failure or returns status and body. The counters are shared by all exchanges and
 * have no lock, so this has to stay on one thread.
 */
#include "services/bridge/http_exchange.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "services/bridge/http_transfer.h"
#include "services/bridge/network_access.h"
#include "services/bridge/transport_error.h"

namespace kesto {

namespace {

ExchangeCounters counters;

// Counts the exchange for as long as its frame lives.
struct InFlight {
    InFlight() { ++counters.inFlight; }
    ~InFlight() { --counters.inFlight; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

// Deletes the transfer however the exchange ends, unless something else did.
struct TransferRelease {
    // Null once dropAll() has deleted the transfer, and deleting null does nothing.
    QPointer<HttpTransfer> transfer;
    ~TransferRelease() { delete transfer.data(); }
};

}  // namespace

const ExchangeCounters& exchangeCounters() {
    return counters;
}

QCoro::Task<HttpAnswer> exchange(QUrl url, TransferLimits limits,
                                 std::optional<QByteArray> jsonBody) {
    const InFlight running;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") co_return HttpAnswer{};
    co_await networkReady();

    TransferRequest request;
    request.url = std::move(url);
    request.jsonBody = std::move(jsonBody);
    request.silence = limits.silence;
    request.answerBytes = limits.answerBytes;
    const QPointer<HttpTransfer> transfer = new HttpTransfer(request);
    const TransferRelease release{transfer};
    bool pastDeadline = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // With the transfer as context object the connection goes when it does, so the handler never
    // reaches a deleted one.
    QObject::connect(&deadline, &QTimer::timeout, transfer, [&] {
        pastDeadline = true;
        transfer->fail(
            TransportError(TransportFailure::timedOut, QStringLiteral("the request timed out")));
    });
    QObject::connect(transfer, &HttpTransfer::readyRead, transfer, [&] {
        counters.mostBytesHeld = std::max(counters.mostBytesHeld, transfer->bytesAvailable());
    });
    // Started after networkReady() and the transfer's constructor, so opening libcurl isn't
    // counted, while waiting behind the origin's other connecting transfers is.
    deadline.start(limits.deadline);

    co_await transferEnded(transfer);
    deadline.stop();
    // Dropped by the end of the program's work, whose failures nobody reads.
    if (!transfer) {
        throw TransportError(TransportFailure::dropped, QStringLiteral("the request was dropped"));
    }
    counters.mostBytesHeld = std::max(counters.mostBytesHeld, transfer->bytesAvailable());
    counters.mostAnswerBytesTaken =
        std::max(counters.mostAnswerBytesTaken, transfer->answerBytesTaken());
    // Looked at before the status: an answer that passes its limit midway may already have status
    // 200, and still has to throw.
    if (transfer->failure()) {
        if (transfer->endedTooLarge()) ++counters.tooLarge;
        if (pastDeadline) ++counters.pastDeadline;
        throw *transfer->failure();
    }
    co_return HttpAnswer{transfer->status().value_or(0),
                         transfer->read(transfer->bytesAvailable())};
}

}  // namespace kesto
