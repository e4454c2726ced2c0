#pragma once

#include <chrono>

namespace dwc::session {

// The time that sessions age by, and the sleep of the expiry thread.  Injected so that tests
// control both without waiting.
class SessionClock {
  public:
    // Nanoseconds since an arbitrary fixed point; never goes backwards on a real clock.
    using Instant = std::chrono::nanoseconds;

    virtual ~SessionClock() = default;

    // Returns: the current instant.
    virtual Instant now() = 0;

    // Blocks the calling thread for about `duration`.
    virtual void sleep(std::chrono::seconds duration) = 0;
};

// The system's clock that keeps counting while the machine is suspended (CLOCK_BOOTTIME),
// so that a laptop asleep for ten minutes finds its sessions expired on waking.
// Returns: the one process-wide instance, never destroyed.
SessionClock& boot_clock();

}  // namespace dwc::session
