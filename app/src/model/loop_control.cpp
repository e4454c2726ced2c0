/*
 * Wakes waiting coroutines by signals: a stop ends both kinds of wait, hurry() a pause alone.
 */
#include "model/loop_control.h"

#include <qcoro/qcorosignal.h>

namespace kesto {

void LoopControl::stop() {
    stopped_ = true;
    emit stopRequested();
    emit woken();
}

void LoopControl::hurry() {
    emit woken();
}

QCoro::Task<> LoopControl::sleep(std::chrono::milliseconds delay) {
    // A signal emitted before the wait begins wouldn't end it, so the flag is checked first.
    if (stopped_) co_return;
    co_await qCoro(this, &LoopControl::stopRequested, delay);
}

QCoro::Task<> LoopControl::pause(std::chrono::milliseconds delay) {
    if (stopped_) co_return;
    co_await qCoro(this, &LoopControl::woken, delay);
}

}  // namespace kesto
