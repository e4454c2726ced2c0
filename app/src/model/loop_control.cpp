#include "model/loop_control.h"

#include <qcoro/qcorosignal.h>

namespace kesto {

void LoopControl::stop() {
    stopped_ = true;
    emit stopRequested();
}

QCoro::Task<> LoopControl::sleep(std::chrono::milliseconds delay) {
    if (stopped_) co_return;
    co_await qCoro(this, &LoopControl::stopRequested, delay);
}

}  // namespace kesto
