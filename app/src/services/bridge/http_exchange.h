#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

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
    // The largest answer taken: its header blocks and its decoded body together.
    qint64 answerBytes = 0;
    // How long the answer may go without moving on; the making of the connection and its TLS
    // handshake are bounded by it too.
    std::chrono::milliseconds silence;
    std::chrono::milliseconds deadline;  // how long the whole exchange may take
};

// What the program's exchanges have met so far, on the main thread.
struct ExchangeCounters {
    int inFlight = 0;          // exchanges running now
    quint64 pastDeadline = 0;  // ended by their whole-exchange deadline
    quint64 tooLarge = 0;      // ended by their answer limit
    qint64 mostBytesHeld = 0;  // the largest answer body held at once
    // The most header and body bytes one exchange took, decoded; what its transport held is
    // bounded by it.
    qint64 mostAnswerBytesTaken = 0;
};
const ExchangeCounters& exchangeCounters();

// Sends a GET for `url`, or a POST of `jsonBody` as "application/json", kept to the URL's
// origin, and waits for the whole answer, whatever its status. An http or https URL is sent;
// any other gets an answer that isn't HTTP (status 0, no body) without anything being read.
// Throws: TransportError when no whole answer came: "the answer was too large" when its
// headers pass their bound or its headers and body together pass `limits.answerBytes`, "the
// request timed out" when it stands still for `limits.silence` or runs past
// `limits.deadline`, "the connection timed out" when the connection or its TLS handshake
// isn't made in time, "the server switched protocols unasked (101)" for a 101, and "SSL
// handshake failed" with the reason when there is one. A POST is sent once: a connection that
// closes before its answer fails it.
QCoro::Task<HttpAnswer> exchange(QUrl url, TransferLimits limits,
                                 std::optional<QByteArray> jsonBody = {});

}  // namespace kesto
