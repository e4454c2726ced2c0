#pragma once

#include <string_view>

namespace walletdat::records {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text) noexcept;

}  // namespace walletdat::records
