#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace kesto {

// The decimal digits of an integer, with a minus sign when it is negative, held without
// allocating.
class Decimal {
  public:
    template <std::integral Number>
    explicit Decimal(Number value) noexcept {
        const char* end = std::to_chars(digits_.data(), digits_.data() + digits_.size(), value).ptr;
        length_ = static_cast<std::size_t>(end - digits_.data());
    }

    std::string_view view() const noexcept { return {digits_.data(), length_}; }

  private:
    std::array<char, 20> digits_;
    std::size_t length_ = 0;
};

// The same as a string.
template <std::integral Number>
std::string decimal(Number value) {
    return std::string(Decimal(value).view());
}

}  // namespace kesto
