#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/encoding/decimal.h"

// The failure texts of the C interface, beside those of the wallet that its requests pass on.
namespace dwc::ffi::message {

inline constexpr std::string_view no_request = "no request";
inline constexpr std::string_view request_not_utf8 = "request is not UTF-8";
// A request that does not decode: the reader's or the decoder's failure.
inline std::string bad_request(std::string_view failure) {
    return "bad request: " + std::string(failure);
}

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

// The decoder's, which carry no position: they are found once the request is read.
inline std::string invalid_type(std::string_view given, std::string_view expected) {
    return "invalid type: " + std::string(given) + ", expected " + std::string(expected);
}
inline std::string invalid_value(std::string_view given, std::string_view expected) {
    return "invalid value: " + std::string(given) + ", expected " + std::string(expected);
}
inline std::string invalid_length(std::size_t length, std::string_view expected) {
    return "invalid length " + kesto::decimal(length) + ", expected " + std::string(expected);
}
inline std::string missing_field(std::string_view name) {
    return "missing field `" + std::string(name) + "`";
}
inline std::string duplicate_field(std::string_view name) {
    return "duplicate field `" + std::string(name) + "`";
}
inline std::string unknown_variant(std::string_view given, std::string_view expected) {
    return "unknown variant `" + std::string(given) + "`, expected " + std::string(expected);
}

// The request kinds' own.
inline constexpr std::string_view amount_not_litoshis = "amount must be litoshis";
inline constexpr std::string_view data_not_hex = "data is not hex";

}  // namespace dwc::ffi::message
