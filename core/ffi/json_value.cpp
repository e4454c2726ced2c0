/*
 * Checks held JSON values against the type a field expects and words the failure when they do not
 * fit. Each decode function tests the value's type, and its range where it matters, then returns
 * the converted value or a message. The messages come from invalid_type when the kind of value is
 * wrong and from invalid_integer_value when an integer is out of range. Both show the value that
 * was given, with numbers and strings rendered by the helpers at the top.
 */
#include "ffi/json_value.h"

#include <charconv>
#include <iterator>
#include <limits>

#include "common/encoding/decimal.h"
#include "common/encoding/hex.h"
#include "ffi/messages.h"

namespace dwc {

// A request listing many coins holds millions of values. The budget is the release layout's:
// libstdc++'s debug mode gives every vector a record of its iterators, 56 bytes in all.
#ifndef _GLIBCXX_DEBUG
static_assert(sizeof(JsonValue) <= 32);
#endif

namespace {

// Precondition: the value is Signed or Unsigned; anything else would be read as unsigned.
std::string integer_text(const JsonValue& value) {
    return value.type() == JsonValue::Type::Signed ? kesto::decimal(value.signed_number())
                                                   : kesto::decimal(value.unsigned_number());
}

// The shortest digits that read back as the same double, written plainly while the point
// stays within 16 digits of them, else in exponent form; a whole number keeps ".0".
std::string double_text(double number) {
    char buffer[40];
    // Without a precision, to_chars gives the shortest digits that round-trip, at most 24
    // characters for a finite double, so the buffer is large enough.
    const auto end =
        std::to_chars(std::begin(buffer), std::end(buffer), number, std::chars_format::scientific)
            .ptr;
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e);
    std::string text;
    if (!mantissa.empty() && mantissa.front() == '-') {
        text = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    std::string_view exponent_text = scientific.substr(e + 1);
    // from_chars accepts a minus but not a plus, and to_chars writes one, as in 1.5e+00.
    if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    // Zero has no leading digit to place, so it is written directly; the sign is already in text,
    // giving -0.0 for negative zero.
    if (digits == "0") return text + "0.0";
    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    // All digits lie before the point, so zeros fill the gap: 1e15 has point 16 and is written
    // with fifteen zeros and ".0", while 1e16 has point 17 and goes to the exponent form.
    if (point >= length && point <= 16) {
        text += digits + std::string(static_cast<std::size_t>(point - length), '0') + ".0";
    } else if (point > 0 && point <= 16) {
        // The point falls inside the digits: 1.5 has digits 15 and point 1.
        text += digits.substr(0, static_cast<std::size_t>(point)) + "." +
                digits.substr(static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        // Small numbers get up to four zeros after the point: 0.00001 has point -4 and stays
        // plain, 0.000001 has point -5 and becomes 1e-6.
        text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else {
        text += digits.substr(0, 1);
        if (length > 1) text += "." + digits.substr(1);
        // The exponent counts from the first digit, so it is one less than point: digits 125 with
        // point 21 give 1.25e20.
        text += "e" + kesto::decimal(point - 1);
    }
    return text;
}

// Puts text in double quotes for a message, escaping whatever would break the quoting or the line.
// Bytes from 0x80 up are copied unchanged, so UTF-8 text stays readable.
std::string quoted(std::string_view text) {
    using kesto::hex_digits;
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\u{";
                    if (byte >= 0x10) out += hex_digits[byte >> 4];
                    out += hex_digits[byte & 0x0F];
                    out += '}';
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// The unsigned integer rule: any unsigned integer up to max; a negative or larger integer is
// an invalid value; every other value an invalid type.
kesto::Result<std::uint64_t> decode_unsigned(const JsonValue& value, std::uint64_t max,
                                             std::string_view expected) {
    // The reader stores non-negative integers as unsigned, so a Signed value is a negative one.
    // With a max of 255, both 256 and -1 are invalid values, while 1.0 is an invalid type even
    // though it is whole.
    if (value.type() == JsonValue::Type::Unsigned) {
        if (value.unsigned_number() > max)
            return kesto::Failure{invalid_integer_value(value, expected)};
        return value.unsigned_number();
    }
    if (value.type() == JsonValue::Type::Signed) {
        return kesto::Failure{invalid_integer_value(value, expected)};
    }
    return kesto::Failure{invalid_type(value, expected)};
}

}  // namespace

// Arrays and objects are named by kind only, without their contents, but a string is quoted in
// full and so ends up in the message.
std::string describe(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::Type::Null:
            return "null";
        case JsonValue::Type::Boolean:
            return value.boolean() ? "boolean `true`" : "boolean `false`";
        case JsonValue::Type::Unsigned:
        case JsonValue::Type::Signed:
            return "integer `" + integer_text(value) + "`";
        case JsonValue::Type::Double:
            return "floating point `" + double_text(value.double_number()) + "`";
        case JsonValue::Type::String:
            return "string " + quoted(value.text());
        case JsonValue::Type::Array:
            return "sequence";
        case JsonValue::Type::Object:
            return "map";
    }
    return {};
}

std::string invalid_type(const JsonValue& value, std::string_view expected) {
    return ffi::message::invalid_type(describe(value), expected);
}

std::string invalid_integer_value(const JsonValue& value, std::string_view expected) {
    return ffi::message::invalid_value("integer `" + integer_text(value) + "`", expected);
}

kesto::Result<std::string> decode_text(const JsonValue& value) {
    if (value.type() != JsonValue::Type::String)
        return kesto::Failure{invalid_type(value, "a string")};
    return std::string(value.text());
}

// The failure branch is reached only by values that are not strings, so its message never quotes
// string text.
kesto::Result<kesto::SecureText> decode_secret_text(const JsonValue& value) {
    if (value.type() != JsonValue::Type::String)
        return kesto::Failure{invalid_type(value, "a string")};
    return kesto::SecureText(value.text());
}

kesto::Result<bool> decode_boolean(const JsonValue& value) {
    if (value.type() != JsonValue::Type::Boolean)
        return kesto::Failure{invalid_type(value, "a boolean")};
    return value.boolean();
}

kesto::Result<std::uint8_t> decode_u8(const JsonValue& value) {
    auto number = decode_unsigned(value, std::numeric_limits<std::uint8_t>::max(), "u8");
    if (!number) return number.failure();
    // Narrowing loses nothing, as decode_unsigned has already refused anything above 255.
    return static_cast<std::uint8_t>(*number);
}

kesto::Result<std::uint32_t> decode_u32(const JsonValue& value) {
    auto number = decode_unsigned(value, std::numeric_limits<std::uint32_t>::max(), "u32");
    if (!number) return number.failure();
    return static_cast<std::uint32_t>(*number);
}

kesto::Result<std::uint64_t> decode_u64(const JsonValue& value) {
    return decode_unsigned(value, std::numeric_limits<std::uint64_t>::max(), "u64");
}

// Accepts the same range as decode_u64 and differs only in the type named by the message. Where
// std::size_t is narrower than 64 bits, the caller has to check before converting.
kesto::Result<std::uint64_t> decode_usize(const JsonValue& value) {
    return decode_unsigned(value, std::numeric_limits<std::uint64_t>::max(), "usize");
}

// Takes both integer kinds, since a non-negative number arrives as Unsigned. 9223372036854775807
// is the largest accepted; one more is an invalid value.
kesto::Result<std::int64_t> decode_i64(const JsonValue& value) {
    if (value.type() == JsonValue::Type::Signed) return value.signed_number();
    if (value.type() == JsonValue::Type::Unsigned) {
        if (value.unsigned_number() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return kesto::Failure{invalid_integer_value(value, "i64")};
        }
        // The check above makes this cast exact.
        return static_cast<std::int64_t>(value.unsigned_number());
    }
    return kesto::Failure{invalid_type(value, "i64")};
}

}  // namespace dwc
