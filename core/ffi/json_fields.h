#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ffi/json_value.h"
#include "util/result.h"

// Decoding of a struct from a held object (members by name) or array (elements by
// position), shared by the request kinds and the records they carry.
namespace dwc {

template <typename Struct>
struct FieldRule {
    std::string_view name;
    bool required;
    kesto::Result<void> (*decode)(const JsonValue& value, Struct& out);
};

// Stores a decoded value into its field, or passes the failure on.
template <typename T>
kesto::Result<void> store(T& field, kesto::Result<T> decoded) {
    if (!decoded) return std::move(decoded).failure();
    field = std::move(*decoded);
    return {};
}

// An optional field: null leaves it absent, anything else is decoded as the field's type.
template <typename T>
kesto::Result<void> store_optional(std::optional<T>& field, const JsonValue& value,
                                   kesto::Result<T> (*decode)(const JsonValue&)) {
    if (value.is_null()) {
        field.reset();
        return {};
    }
    auto decoded = decode(value);
    if (!decoded) return std::move(decoded).failure();
    field = std::move(*decoded);
    return {};
}

// Members in document order: names that are no field are skipped unread, a field named twice
// fails, and only after the last member is the first absent required field reported.
template <typename Struct, std::size_t N>
kesto::Result<Struct> decode_members(const std::vector<JsonMember>& members,
                                     const std::array<FieldRule<Struct>, N>& fields) {
    Struct out{};
    std::array<bool, N> seen{};
    for (const JsonMember& member : members) {
        for (std::size_t i = 0; i < N; ++i) {
            if (member.name.view() != fields[i].name) continue;
            if (seen[i]) return kesto::Failure{duplicate_field(fields[i].name)};
            auto decoded = fields[i].decode(member.value, out);
            if (!decoded) return std::move(decoded).failure();
            seen[i] = true;
            break;
        }
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].required && !seen[i]) return kesto::Failure{missing_field(fields[i].name)};
    }
    return out;
}

// "1 element" or "{n} elements".
inline std::string element_count(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " element" : " elements");
}

// Elements by position, field i from element i.  too_few_expected names the struct for the
// "invalid length" message when the elements run out (for example "struct Utxo with 5 elements").
template <typename Struct, std::size_t N>
kesto::Result<Struct> decode_elements(const std::vector<JsonValue>& elements,
                                      const std::array<FieldRule<Struct>, N>& fields,
                                      std::string_view too_few_expected) {
    Struct out{};
    for (std::size_t i = 0; i < N; ++i) {
        if (i == elements.size()) {
            return kesto::Failure{"invalid length " + std::to_string(elements.size()) +
                                  ", expected " + std::string(too_few_expected)};
        }
        auto decoded = fields[i].decode(elements[i], out);
        if (!decoded) return std::move(decoded).failure();
    }
    if (elements.size() > N) {
        return kesto::Failure{"invalid length " + std::to_string(elements.size()) + ", expected " +
                              element_count(N) + " in sequence"};
    }
    return out;
}

}  // namespace dwc
