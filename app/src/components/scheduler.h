#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace kesto {

// Runs a call once after a delay on the main thread. The components that wait take one, so
// that tests can move time by hand.
class Scheduler {
  public:
    virtual ~Scheduler() = default;

    // Calls `call` after `delay`, unless `context` is gone by then.
    virtual void schedule(std::chrono::milliseconds delay, QObject& context,
                          std::function<void()> call) = 0;

    // The event loop's own timers.
    static Scheduler& eventLoop();
};

}  // namespace kesto
