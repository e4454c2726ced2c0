#pragma once

#include <cstdint>
#include <span>

namespace kesto {

// Fills the bytes from the operating system's random source, however many reads that takes.
// Returns: false when the source cannot be read.
bool fill_random(std::span<std::uint8_t> bytes) noexcept;

}  // namespace kesto
