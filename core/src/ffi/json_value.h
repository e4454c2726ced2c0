#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "secret/secure_bytes.h"
#include "util/result.h"

namespace dwc {

struct JsonMember;

// A JSON value of a request as the reader holds it until the kind's fields are decoded.
// Texts sit in wiping storage, since any of them may be a key or a passphrase.
struct JsonValue {
    enum class Type { Null, Boolean, Unsigned, Signed, Double, String, Array, Object };

    Type type = Type::Null;
    bool boolean = false;
    std::uint64_t unsigned_number = 0;  // a non-negative integer that fits
    std::int64_t signed_number = 0;     // a negative integer that fits
    double double_number = 0;           // every other number, -0 included
    kesto::SecureText text;
    std::vector<JsonValue> elements;
    std::vector<JsonMember> members;  // in document order, repeated names kept

    bool is_null() const noexcept { return type == Type::Null; }
};

struct JsonMember {
    kesto::SecureText name;
    JsonValue value;
};

// How a value is named in "invalid type" messages: "null", "boolean `true`",
// "integer `-1`", "floating point `1.0`", "string \"x\"", "sequence", "map".
std::string describe(const JsonValue& value);

std::string invalid_type(const JsonValue& value, std::string_view expected);
// "invalid value: integer `{number}`, expected {expected}"
std::string invalid_integer_value(const JsonValue& value, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);

// The field types.  Each gives the value, or the message naming what was given and what the
// field expects.
kesto::Result<std::string> decode_text(const JsonValue& value);
kesto::Result<kesto::SecureText> decode_secret_text(const JsonValue& value);
kesto::Result<bool> decode_boolean(const JsonValue& value);
kesto::Result<std::uint8_t> decode_u8(const JsonValue& value);
kesto::Result<std::uint32_t> decode_u32(const JsonValue& value);
kesto::Result<std::uint64_t> decode_u64(const JsonValue& value);
// An index: any unsigned 64-bit integer, named "usize" in messages.
kesto::Result<std::uint64_t> decode_usize(const JsonValue& value);
kesto::Result<std::int64_t> decode_i64(const JsonValue& value);

}  // namespace dwc
