#pragma once

#include <chrono>

namespace kesto::test {

// How long a test waits for something that is bound to happen: far beyond what any loaded
// machine takes, so that only a fault reaches it. Never a measure of speed, and never a span
// in which something must not happen: that is shown by counting once a later event is in.
inline constexpr std::chrono::milliseconds patience = std::chrono::minutes(2);
inline constexpr int patienceMs = static_cast<int>(patience.count());

}  // namespace kesto::test
