#pragma once

#include <atomic>

#include "session/store.h"

namespace dwc::session::testing {

// Stand-ins for the store's start of its expiry thread.

// Starts nothing: the test moves the clock and expires sessions itself.
inline void no_thread(SessionStore&) {}

// Starts nothing and counts how often the store asked.
inline std::atomic<int> launches{0};
inline void count_launch(SessionStore&) {
    launches.fetch_add(1);
}

}  // namespace dwc::session::testing
