#include "services/network_access.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace kesto {
namespace {

bool clearPending = false;

void clearIfIdle(QNetworkAccessManager& manager) {
    if (!clearPending) return;
    const auto replies = manager.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
    for (const QNetworkReply* reply : replies) {
        if (!reply->isFinished()) return;
    }
    clearPending = false;
    manager.clearConnectionCache();
}

}  // namespace

QNetworkAccessManager& networkAccess() {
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

void clearConnectionCacheWhenIdle() {
    clearPending = true;
    clearIfIdle(networkAccess());
}

}  // namespace kesto
