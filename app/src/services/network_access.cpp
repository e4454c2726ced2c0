/*
 * Hands out one shared manager and empties its connection cache when no ordinary reply would be
 * cut. A request to clear sets a flag and tries at once; while the flag is set, each finished
 * reply tries again. The flag has no lock, so all of this belongs to one thread.
 */
#include "services/network_access.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <vector>

#include "services/tls_trust.h"

namespace kesto {
namespace {

bool clearPending = false;
constexpr char longLived[] = "kestoLongLived";

void clearIfIdle(QNetworkAccessManager& manager) {
    if (!clearPending) return;
    const auto replies = manager.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
    // Guarded pointers, since a handler run by one abort() may delete a later reply in the list.
    std::vector<QPointer<QNetworkReply>> open;
    for (QNetworkReply* reply : replies) {
        if (reply->isFinished()) continue;
        if (!reply->property(longLived).toBool()) return;
        open.emplace_back(reply);
    }
    // Lowered before the aborts: abort() emits finished, which enters this function again and must
    // find nothing pending.
    clearPending = false;
    for (const QPointer<QNetworkReply>& reply : open) {
        if (reply) reply->abort();
    }
    manager.clearConnectionCache();
}

}  // namespace

QNetworkAccessManager& networkAccess() {
    // Whoever gets here without awaiting networkReady() waits now.
    settleTrustNow();
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        QNetworkAccessManager* created = manager;
        // Runs before the reply's own awaiters resume, so that no request they start next
        // keeps a pending clear waiting.
        QObject::connect(created, &QNetworkAccessManager::finished, created,
                         [created] { clearIfIdle(*created); });
    }
    return *manager;
}

QCoro::Task<> networkReady() {
    co_await trustSettled();
}

void clearConnectionCacheWhenIdle() {
    clearPending = true;
    clearIfIdle(networkAccess());
}

void markLongLived(QNetworkReply& reply) {
    reply.setProperty(longLived, true);
}

}  // namespace kesto
