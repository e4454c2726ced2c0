/*
 * Joins four signals of a transfer and the loop's stop request into one relay signal and waits for
 * that once.
 */
#include "model/reply_activity.h"

#include <qcoro/qcorosignal.h>

#include "model/loop_control.h"

namespace kesto {

QCoro::Task<> transferActivity(HttpTransfer& transfer, LoopControl& control) {
    // Lives in the coroutine's frame, so its connections and any calls still queued for it go when
    // the wait ends.
    ReplyActivityRelay relay;
    QObject::connect(&transfer, &HttpTransfer::headersReceived, &relay,
                     &ReplyActivityRelay::activity, Qt::QueuedConnection);
    QObject::connect(&transfer, &HttpTransfer::readyRead, &relay, &ReplyActivityRelay::activity,
                     Qt::QueuedConnection);
    QObject::connect(&transfer, &HttpTransfer::finished, &relay, &ReplyActivityRelay::activity,
                     Qt::QueuedConnection);
    QObject::connect(&transfer, &QObject::destroyed, &relay, &ReplyActivityRelay::activity,
                     Qt::QueuedConnection);
    QObject::connect(&control, &LoopControl::stopRequested, &relay, &ReplyActivityRelay::activity,
                     Qt::QueuedConnection);
    // Signals emitted before the connections were made don't count: callers must look at the
    // transfer's state before they wait.
    co_await qCoro(&relay, &ReplyActivityRelay::activity);
}

}  // namespace kesto
