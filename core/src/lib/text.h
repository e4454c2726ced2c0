#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dwc {

// True for the code points of the Unicode White_Space property.
bool is_white_space(char32_t code_point) noexcept;

// The UTF-8 text without the white space at both ends, as every reader of typed or pasted
// text takes it.  Bytes that are not well-formed UTF-8 are never trimmed.
std::string_view trim_white_space(std::string_view text) noexcept;

// Full Unicode case mappings (root locale) of UTF-8 text; stray bytes stay as they are.
std::string to_lower_case(std::string_view text);
std::string to_upper_case(std::string_view text);

// Characters of UTF-8 text; each stray byte counts as one.
std::size_t count_code_points(std::string_view text) noexcept;

}  // namespace dwc
