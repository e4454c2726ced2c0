#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/encoding/decimal.h"
#include "common/util/result.h"
#include "ffi/json_value.h"
#include "ffi/messages.h"

// The fields of the structs that requests and their records decode into, declared as data: a
// std::tuple of FieldRule in declaration order (the order of the array form, and the order in
// which missing fields are looked for), each with its name, the member it fills and the type
// rule that decodes it.  A struct decodes from a held object (members by name) or a held array
// (elements by position).
namespace dwc {

// A type rule: the value of a field, or the message naming what was given and what the field
// expects.
template <typename Value>
using Decoder = kesto::Result<Value> (*)(const JsonValue&);

template <typename Struct, typename Value, bool Required>
struct FieldRule {
    static constexpr bool required = Required;

    std::string_view name;
    std::conditional_t<Required, Value, std::optional<Value>> Struct::*member;
    Decoder<Value> decode;

    // Decodes value into the member of out, a Struct or a struct derived from it; null leaves
    // an optional field empty.
    template <typename Out>
    kesto::Result<void> store(const JsonValue& value, Out& out) const {
        if constexpr (!Required) {
            if (value.is_null()) {
                (out.*member).reset();
                return {};
            }
        }
        auto decoded = decode(value);
        if (!decoded) return std::move(decoded).failure();
        out.*member = std::move(*decoded);
        return {};
    }
};

// A field that must be given.
template <typename Struct, typename Value>
constexpr FieldRule<Struct, Value, true> required(std::string_view name, Value Struct::*member,
                                                  Decoder<Value> decode) {
    return {name, member, decode};
}

// A field that may be absent or null.
template <typename Struct, typename Value>
constexpr FieldRule<Struct, Value, false> optional(std::string_view name,
                                                   std::optional<Value> Struct::*member,
                                                   Decoder<Value> decode) {
    return {name, member, decode};
}

// One rule, or the rules of a struct that another derives from, as a tuple of rules.
template <typename Struct, typename Value, bool Required>
constexpr std::tuple<FieldRule<Struct, Value, Required>> as_rules(
    FieldRule<Struct, Value, Required> rule) {
    return {rule};
}

template <typename... Rules>
constexpr std::tuple<Rules...> as_rules(const std::tuple<Rules...>& rules) {
    return rules;
}

// The fields of a struct from single field rules and the fields of the structs it derives
// from, in the order given.
template <typename... Parts>
constexpr auto join(Parts... parts) {
    return std::tuple_cat(as_rules(parts)...);
}

// Stores the value of the member into the field of that name, if there is one; a field
// named twice fails.
template <std::size_t I = 0, typename Fields, typename Struct>
kesto::Result<void> store_member(const Fields& fields, const JsonMember& member,
                                 std::array<bool, std::tuple_size_v<Fields>>& seen, Struct& out) {
    if constexpr (I == std::tuple_size_v<Fields>) {
        return {};
    } else {
        const auto& rule = std::get<I>(fields);
        if (member.name.view() != rule.name) return store_member<I + 1>(fields, member, seen, out);
        if (seen[I]) return kesto::Failure{ffi::message::duplicate_field(rule.name)};
        seen[I] = true;
        return rule.store(member.value, out);
    }
}

// The first required field not seen, or nothing.
template <std::size_t I = 0, typename Fields>
std::optional<std::string_view> first_missing(
    const Fields& fields, const std::array<bool, std::tuple_size_v<Fields>>& seen) {
    if constexpr (I == std::tuple_size_v<Fields>) {
        return std::nullopt;
    } else {
        const auto& rule = std::get<I>(fields);
        if (rule.required && !seen[I]) return rule.name;
        return first_missing<I + 1>(fields, seen);
    }
}

// Members in document order: names that are no field are skipped unread, a field named twice
// fails, and only after the last member is the first absent required field reported.
template <typename Struct, typename Fields>
kesto::Result<Struct> decode_members(const std::vector<JsonMember>& members, const Fields& fields) {
    Struct out{};
    std::array<bool, std::tuple_size_v<Fields>> seen{};
    for (const JsonMember& member : members) {
        if (auto stored = store_member(fields, member, seen, out); !stored)
            return std::move(stored).failure();
    }
    if (const auto missing = first_missing(fields, seen)) {
        return kesto::Failure{ffi::message::missing_field(*missing)};
    }
    return out;
}

// "1 element" or "{n} elements".
inline std::string element_count(std::size_t n) {
    return kesto::decimal(n) + (n == 1 ? " element" : " elements");
}

// Stores elements I and on into fields I and on; when the elements run out, the failure
// names how many there are.
template <std::size_t I = 0, typename Fields, typename Struct>
kesto::Result<void> store_elements(const Fields& fields, const std::vector<JsonValue>& elements,
                                   Struct& out, std::string_view shape_prefix,
                                   std::string_view name) {
    constexpr std::size_t count = std::tuple_size_v<Fields>;
    if constexpr (I == count) {
        return {};
    } else {
        if (I == elements.size()) {
            return kesto::Failure{ffi::message::invalid_length(
                elements.size(),
                std::string(shape_prefix) + std::string(name) + " with " + element_count(count))};
        }
        if (auto stored = std::get<I>(fields).store(elements[I], out); !stored) return stored;
        return store_elements<I + 1>(fields, elements, out, shape_prefix, name);
    }
}

// Elements by position, field i from element i.  When the elements run out, the "invalid
// length" message expects "{shape_prefix}{name} with {n} elements", for example "struct Utxo
// with 5 elements".
template <typename Struct, typename Fields>
kesto::Result<Struct> decode_elements(const std::vector<JsonValue>& elements, const Fields& fields,
                                      std::string_view shape_prefix, std::string_view name) {
    constexpr std::size_t count = std::tuple_size_v<Fields>;
    Struct out{};
    if (auto stored = store_elements(fields, elements, out, shape_prefix, name); !stored)
        return std::move(stored).failure();
    if (elements.size() > count) {
        return kesto::Failure{
            ffi::message::invalid_length(elements.size(), element_count(count) + " in sequence")};
    }
    return out;
}

}  // namespace dwc
