#pragma once

#include <string_view>

namespace kesto {

// Well-formed UTF-8: no overlong forms, no surrogates (U+D800 to U+DFFF), nothing above
// U+10FFFF.
bool is_utf8(std::string_view text) noexcept;

}  // namespace kesto
