#include "services/bridge/network_access.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <coroutine>

#include <vector>

#include "services/bridge/tls_trust.h"

namespace kesto {
namespace {

bool clearPending = false;
constexpr char longLived[] = "kestoLongLived";

void clearIfIdle(QNetworkAccessManager& manager) {
    if (!clearPending) return;
    const auto replies = manager.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
    std::vector<QPointer<QNetworkReply>> open;
    for (QNetworkReply* reply : replies) {
        if (reply->isFinished()) continue;
        if (!reply->property(longLived).toBool()) return;
        open.emplace_back(reply);
    }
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

namespace {

// Resumes the awaiting coroutine from the event loop once the reply has finished or is gone.
class ReplyEnd {
  public:
    explicit ReplyEnd(QPointer<QNetworkReply> reply) : reply_(std::move(reply)) {}
    ReplyEnd(const ReplyEnd&) = delete;
    ReplyEnd& operator=(const ReplyEnd&) = delete;
    // Moved as it is awaited (g++ doesn't elide that); the connections that hold its address
    // are made only after, in await_suspend.
    ReplyEnd(ReplyEnd&&) = default;

    bool await_ready() const { return !reply_ || reply_->isFinished(); }

    void await_suspend(std::coroutine_handle<> waiting) {
        const auto resume = [this, waiting] {
            QObject::disconnect(finished_);
            QObject::disconnect(destroyed_);
            QTimer::singleShot(0, [waiting] { waiting.resume(); });
        };
        finished_ = QObject::connect(reply_, &QNetworkReply::finished, resume);
        destroyed_ = QObject::connect(reply_, &QObject::destroyed, resume);
    }

    void await_resume() const {}

  private:
    QPointer<QNetworkReply> reply_;
    QMetaObject::Connection finished_;
    QMetaObject::Connection destroyed_;
};

}  // namespace

QCoro::Task<> replyEnded(QPointer<QNetworkReply> reply) {
    co_await ReplyEnd(std::move(reply));
}

void dropEveryRequest() {
    std::vector<QPointer<QNetworkReply>> open;
    for (QNetworkReply* reply :
         networkAccess().findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) {
        if (!reply->isFinished()) open.emplace_back(reply);
    }
    for (const QPointer<QNetworkReply>& reply : open) delete reply.data();
}

}  // namespace kesto
