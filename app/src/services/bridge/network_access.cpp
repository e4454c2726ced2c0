#include "services/bridge/network_access.h"

#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <coroutine>
#include <utility>

#include "services/bridge/tls_trust.h"

namespace kesto {

namespace {

QFuture<void> requestsHeld;

}  // namespace

QCoro::Task<> networkReady() {
    // A copy: a hold set meanwhile is for the requests after this one.
    if (QFuture<void> held = requestsHeld; !held.isFinished()) co_await held;
    co_await trustSettled();
}

void holdRequestsUntil(QFuture<void> released) {
    requestsHeld = std::move(released);
}

namespace {

// Resumes the awaiting coroutine from the event loop once the transfer has finished or is gone.
class TransferEnd {
  public:
    explicit TransferEnd(QPointer<HttpTransfer> transfer) : transfer_(std::move(transfer)) {}
    // Copied by GCC's co_await before it suspends: nothing is connected until then.

    bool await_ready() const { return !transfer_ || transfer_->isFinished(); }

    void await_suspend(std::coroutine_handle<> waiting) {
        const auto resume = [this, waiting] {
            QObject::disconnect(finished_);
            QObject::disconnect(destroyed_);
            QTimer::singleShot(0, [waiting] { waiting.resume(); });
        };
        finished_ = QObject::connect(transfer_, &HttpTransfer::finished, resume);
        destroyed_ = QObject::connect(transfer_, &QObject::destroyed, resume);
    }

    void await_resume() const {}

  private:
    QPointer<HttpTransfer> transfer_;
    QMetaObject::Connection finished_;
    QMetaObject::Connection destroyed_;
};

}  // namespace

QCoro::Task<> transferEnded(QPointer<HttpTransfer> transfer) {
    co_await TransferEnd(std::move(transfer));
}

void dropEveryRequest() {
    dropEveryTransfer();
    forgetConnections();
}

}  // namespace kesto
