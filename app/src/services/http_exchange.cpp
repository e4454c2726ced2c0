#include "services/http_exchange.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include "services/network_access.h"
#include "services/transport_error.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

// Hands the reply back to the event loop however the exchange ends.
struct ReplyRelease {
    QPointer<QNetworkReply> reply;
    ~ReplyRelease() {
        if (reply) reply->deleteLater();
    }
};

}  // namespace

QCoro::Task<HttpAnswer> exchange(QNetworkRequest request, std::optional<QByteArray> body) {
    co_await networkReady();
    QNetworkAccessManager& manager = networkAccess();
    const ReplyRelease release{body ? manager.post(request, *body) : manager.get(request)};
    // Only this exchange deletes the reply, so it is still there once it has finished.
    QNetworkReply& reply = *co_await release.reply.data();

    // Qt reports some statuses as errors; only a failure below the HTTP layer, or one that
    // left no status at all, means that no whole answer came.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply.error();
    if (error != QNetworkReply::NoError &&
        (!status.isValid() || error < QNetworkReply::ContentAccessDenied)) {
        if (error == QNetworkReply::SslHandshakeFailedError) clearConnectionCacheWhenIdle();
        // Nothing aborts a request but its transfer time-out, which Qt reports as a cancel.
        if (error == QNetworkReply::OperationCanceledError) {
            throw TransportError(QNetworkReply::TimeoutError, u"the request timed out"_s);
        }
        throw TransportError(error, reply.errorString());
    }
    co_return HttpAnswer{status.isValid() ? status.toInt() : 0, reply.readAll()};
}

}  // namespace kesto
