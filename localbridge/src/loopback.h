#pragma once

#include <cstdint>

namespace localbridge {

// A port that the kernel just handed out on 127.0.0.1 and that nobody listens on.
std::uint16_t free_loopback_port();

}  // namespace localbridge
