#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>

#include <chrono>
#include <optional>

namespace kesto {

// What came back for one request.
struct HttpAnswer {
    int status = 0;  // the HTTP status, or 0 when the answer isn't an HTTP answer
    QByteArray body;
};

// The bounds of one exchange.
struct TransferLimits {
    qint64 answerBytes = 0;              // the largest answer body taken
    std::chrono::milliseconds silence;   // how long the answer may go without moving on
    std::chrono::milliseconds deadline;  // how long the whole exchange may take
};

// What the program's exchanges have met so far, on the main thread.
struct ExchangeCounters {
    int inFlight = 0;          // exchanges running now
    quint64 pastDeadline = 0;  // ended by their whole-exchange deadline
    quint64 tooLarge = 0;      // ended by their answer limit
    qint64 mostBytesHeld = 0;  // the largest answer body held at once
};
const ExchangeCounters& exchangeCounters();

// Makes `request` follow a redirect only to its own scheme, host and port; any other redirect
// ends it with QNetworkReply::InsecureRedirectError.
void keepToOrigin(QNetworkRequest& request);

// Sends `request` through networkAccess(), kept to its origin: GET, or POST with `body`, and
// waits for the whole answer, whatever its status. The answer is read in pieces as it arrives,
// never more than `limits.answerBytes` of it. After a failed TLS handshake the manager's
// connection cache is cleared, so that the next request starts afresh.
// Throws: TransportError when no whole answer came: "the answer was too large" when its
// announced or arriving body passes `limits.answerBytes`, "the request timed out" when it
// stands still for `limits.silence` or runs past `limits.deadline`.
QCoro::Task<HttpAnswer> exchange(QNetworkRequest request, TransferLimits limits,
                                 std::optional<QByteArray> body = {});

}  // namespace kesto
