#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/secret/wipe.h"

namespace kesto {

// Bytes that held a secret; every buffer they ever occupied is zeroed when released.
using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// A list of records that hold a secret inline (a SecretArray member: a key table, the keys of
// a wallet file). Its buffer is on the secret heap, so the keys stay out of swap and core dumps
// while the list lives, and are wiped wherever it grows.
template <typename T>
using SecretVector = std::vector<T, WipingAllocator<T>>;

// Text that held a secret (a passphrase, a WIF text, an answer).  std::string keeps short
// texts inside the object where no allocator sees them, so secrets live in a vector instead.
class SecureText {
  public:
    SecureText() = default;
    explicit SecureText(std::string_view text) : chars_(text.begin(), text.end()) {}

    std::string_view view() const noexcept { return {chars_.data(), chars_.size()}; }
    std::span<const std::uint8_t> bytes() const noexcept {
        return {reinterpret_cast<const std::uint8_t*>(chars_.data()), chars_.size()};
    }
    std::size_t size() const noexcept { return chars_.size(); }
    bool empty() const noexcept { return chars_.empty(); }

    void reserve(std::size_t n) { chars_.reserve(n); }
    void push_back(char c) { chars_.push_back(c); }
    void append(std::string_view text) { chars_.insert(chars_.end(), text.begin(), text.end()); }
    void clear() noexcept {
        wipe(chars_.data(), chars_.size());
        chars_.clear();
    }

    friend bool operator==(const SecureText& a, const SecureText& b) noexcept {
        return a.size() == b.size() &&
               equal_in_constant_time(a.chars_.data(), b.chars_.data(), a.size());
    }

  private:
    std::vector<char, WipingAllocator<char>> chars_;
};

}  // namespace kesto
