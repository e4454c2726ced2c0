#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>

#include "session/clock.h"

namespace dwc::session::testing {

// A clock that moves only when the test says so, and whose sleep blocks until the test lets
// one sleep end; records who slept and for how long.
class FakeClock final : public SessionClock {
  public:
    Instant now() override {
        std::lock_guard guard(mutex_);
        return now_;
    }
    void set(std::chrono::seconds at) {
        std::lock_guard guard(mutex_);
        now_ = at;
    }

    void sleep(std::chrono::seconds duration) override {
        std::unique_lock guard(mutex_);
        last_sleep_ = duration;
        sleepers_.insert(std::this_thread::get_id());
        const std::size_t mine = ++sleeps_begun_;
        changed_.notify_all();
        changed_.wait(guard, [&] { return sleeps_allowed_ >= mine; });
    }

    // Blocks until `count` sleeps have begun in all.
    void wait_for_sleeps(std::size_t count) {
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [&] { return sleeps_begun_ >= count; });
    }
    // Lets the next sleep end.
    void end_one_sleep() {
        std::lock_guard guard(mutex_);
        ++sleeps_allowed_;
        changed_.notify_all();
    }
    std::chrono::seconds last_sleep() {
        std::lock_guard guard(mutex_);
        return last_sleep_;
    }
    std::size_t sleeping_threads() {
        std::lock_guard guard(mutex_);
        return sleepers_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Instant now_{};
    std::chrono::seconds last_sleep_{};
    std::set<std::thread::id> sleepers_;
    std::size_t sleeps_begun_ = 0;
    std::size_t sleeps_allowed_ = 0;
};

}  // namespace dwc::session::testing
