#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/secret/secure_bytes.h"
#include "common/util/result.h"

namespace dwc {

// A string of a request as the reader holds it.  Without escapes it is a view of the request
// text, which outlives the reading and decoding of the request; with escapes it has its own
// storage, wiped when released, since any text may be a key or a passphrase.
class JsonText {
  public:
    JsonText() = default;
    explicit JsonText(std::string_view in_request) noexcept : view_(in_request) {}
    explicit JsonText(kesto::SecureText resolved)
        : owned_(std::make_unique<kesto::SecureText>(std::move(resolved))), view_(owned_->view()) {}
    JsonText(JsonText&& other) noexcept
        : owned_(std::move(other.owned_)), view_(std::exchange(other.view_, {})) {}
    JsonText& operator=(JsonText&& other) noexcept {
        owned_ = std::move(other.owned_);
        view_ = std::exchange(other.view_, {});
        return *this;
    }

    std::string_view view() const noexcept { return view_; }

  private:
    std::unique_ptr<kesto::SecureText> owned_;
    std::string_view view_;  // into owned_ when it is set, whose buffer never moves
};

struct JsonMember;

// A JSON value of a request as the reader holds it until the kind's fields are decoded: one
// tagged alternative, since a request listing many coins holds millions of them.
class JsonValue {
  public:
    // In the order of the alternatives of Storage.
    enum class Type : std::uint8_t {
        Null,
        Boolean,
        Unsigned,  // a non-negative integer that fits
        Signed,    // a negative integer that fits
        Double,    // every other number, -0 included
        String,
        Array,
        Object
    };
    using Elements = std::vector<JsonValue>;
    using Members = std::vector<JsonMember>;  // in document order, repeated names kept

    // Defined below, where JsonMember is complete.
    JsonValue() = default;
    explicit JsonValue(bool boolean) noexcept;
    explicit JsonValue(std::uint64_t number) noexcept;
    explicit JsonValue(std::int64_t number) noexcept;
    explicit JsonValue(double number) noexcept;
    explicit JsonValue(JsonText text) noexcept;
    explicit JsonValue(Elements elements) noexcept;
    explicit JsonValue(Members members) noexcept;

    Type type() const noexcept { return static_cast<Type>(storage_.index()); }
    bool is_null() const noexcept { return type() == Type::Null; }

    // Each only for a value of its type.
    bool boolean() const { return std::get<bool>(storage_); }
    std::uint64_t unsigned_number() const { return std::get<std::uint64_t>(storage_); }
    std::int64_t signed_number() const { return std::get<std::int64_t>(storage_); }
    double double_number() const { return std::get<double>(storage_); }
    std::string_view text() const { return std::get<JsonText>(storage_).view(); }
    const Elements& elements() const { return std::get<Elements>(storage_); }
    const Members& members() const { return std::get<Members>(storage_); }

  private:
    using Storage = std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double,
                                 JsonText, Elements, Members>;
    Storage storage_;
};

struct JsonMember {
    JsonText name;
    JsonValue value;
};

inline JsonValue::JsonValue(bool boolean) noexcept : storage_(std::in_place_type<bool>, boolean) {}
inline JsonValue::JsonValue(std::uint64_t number) noexcept
    : storage_(std::in_place_type<std::uint64_t>, number) {}
inline JsonValue::JsonValue(std::int64_t number) noexcept
    : storage_(std::in_place_type<std::int64_t>, number) {}
inline JsonValue::JsonValue(double number) noexcept
    : storage_(std::in_place_type<double>, number) {}
inline JsonValue::JsonValue(JsonText text) noexcept
    : storage_(std::in_place_type<JsonText>, std::move(text)) {}
inline JsonValue::JsonValue(Elements elements) noexcept
    : storage_(std::in_place_type<Elements>, std::move(elements)) {}
inline JsonValue::JsonValue(Members members) noexcept
    : storage_(std::in_place_type<Members>, std::move(members)) {}

// How a value is named in "invalid type" messages: "null", "boolean `true`",
// "integer `-1`", "floating point `1.0`", "string \"x\"", "sequence", "map".
std::string describe(const JsonValue& value);

// The decoder's failures for a given value (ffi::message::invalid_type and invalid_value).
std::string invalid_type(const JsonValue& value, std::string_view expected);
// "invalid value: integer `{number}`, expected {expected}"
std::string invalid_integer_value(const JsonValue& value, std::string_view expected);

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
