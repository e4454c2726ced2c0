#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>

#include <optional>

namespace kesto {

// What came back for one request.
struct HttpAnswer {
    int status = 0;  // the HTTP status, or 0 when the answer isn't an HTTP answer
    QByteArray body;
};

// Sends `request` through networkAccess(): GET, or POST with `body`, and waits for the whole
// answer, whatever its status. After a failed TLS handshake the manager's connection cache is
// cleared, so that the next request starts afresh.
// Throws: TransportError when no whole answer came.
QCoro::Task<HttpAnswer> exchange(QNetworkRequest request, std::optional<QByteArray> body = {});

}  // namespace kesto
