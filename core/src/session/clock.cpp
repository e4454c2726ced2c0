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

    void sleep(std::chrono::seconds duration) override {
        timespec left{static_cast<std::time_t>(duration.count()), 0};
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
