#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/secret/wipe.h"

namespace kesto {

// A fixed-size secret (a private key, a chain code, a master key) that zeroes itself when it
// goes away.  Copies are secrets of their own and are zeroed in turn.
template <std::size_t N>
class SecretArray {
  public:
    SecretArray() noexcept : bytes_{} {}
    explicit SecretArray(std::span<const std::uint8_t, N> bytes) noexcept {
        for (std::size_t i = 0; i < N; ++i) bytes_[i] = bytes[i];
    }
    SecretArray(const SecretArray&) noexcept = default;
    SecretArray& operator=(const SecretArray&) noexcept = default;
    ~SecretArray() { wipe(bytes_.data(), N); }

    static constexpr std::size_t size() noexcept { return N; }
    std::uint8_t* data() noexcept { return bytes_.data(); }
    const std::uint8_t* data() const noexcept { return bytes_.data(); }
    std::uint8_t& operator[](std::size_t i) noexcept { return bytes_[i]; }
    std::uint8_t operator[](std::size_t i) const noexcept { return bytes_[i]; }
    std::span<std::uint8_t, N> span() noexcept { return bytes_; }
    std::span<const std::uint8_t, N> span() const noexcept { return bytes_; }
    operator std::span<const std::uint8_t>() const noexcept { return bytes_; }

    // In constant time, so that comparing secrets tells nothing of where they differ.
    friend bool operator==(const SecretArray& a, const SecretArray& b) noexcept {
        return equal_in_constant_time(a.bytes_.data(), b.bytes_.data(), N);
    }

  private:
    std::array<std::uint8_t, N> bytes_;
};

}  // namespace kesto
