#include "session/clock.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace dwc::session {
namespace {

class BootClock final : public SessionClock {
  public:
    Instant now() override {
        timespec ts{};
        // Cannot fail for a clock id the kernel has had since 2.6.39; a clock we cannot read
        // would leave secrets unexpired, so stop rather than guess.
        if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) std::abort();
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }

    // Sleeps on the boot clock too, so that the expiry thread wakes on time after a suspend.
    void sleep(std::chrono::seconds duration) override {
        const timespec full{static_cast<std::time_t>(duration.count()), 0};
        timespec left = full;
        int rc;
        while ((rc = clock_nanosleep(CLOCK_BOOTTIME, 0, &left, &left)) == EINTR) {
        }
        if (rc == 0) return;
        // A kernel that cannot sleep on the boot clock: the monotonic sleep pauses while
        // suspended, and the next use of the store purges anyway.
        left = full;
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
};

}  // namespace

SessionClock& boot_clock() {
    static BootClock* const clock = new BootClock;
    return *clock;
}

}  // namespace dwc::session
