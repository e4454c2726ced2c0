#pragma once

#include <string_view>

// The failure texts of the C interface.
namespace dwc::ffi::message {

// The request reader's; each reaches the caller followed by " at line {} column {}".
inline constexpr std::string_view eof_in_value = "EOF while parsing a value";
inline constexpr std::string_view eof_in_string = "EOF while parsing a string";
inline constexpr std::string_view eof_in_list = "EOF while parsing a list";
inline constexpr std::string_view eof_in_object = "EOF while parsing an object";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view invalid_code_point = "invalid unicode code point";
inline constexpr std::string_view lone_leading_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view key_not_string = "key must be a string";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_comma_or_brace = "expected `,` or `}`";
inline constexpr std::string_view expected_comma_or_bracket = "expected `,` or `]`";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";

}  // namespace dwc::ffi::message
