/*
 * Provides the scheduler that waits on Qt's timers, one stateless instance for all callers.
 */
#include "components/scheduler.h"

#include <QTimer>

namespace kesto {

namespace {

class EventLoopScheduler final : public Scheduler {
  public:
    void schedule(std::chrono::milliseconds delay, QObject& context,
                  std::function<void()> call) override {
        // `context` is the timer's receiver, so Qt drops the call when it is destroyed first.
        QTimer::singleShot(delay, &context, std::move(call));
    }
};

}  // namespace

Scheduler& Scheduler::eventLoop() {
    static EventLoopScheduler scheduler;
    return scheduler;
}

}  // namespace kesto
