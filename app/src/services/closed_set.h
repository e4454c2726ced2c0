#pragma once

#include <array>
#include <cstddef>

namespace kesto {

// Every member of a closed set once, in the enumeration's order. The set's members are
// numbered from 0 without gaps, as an enumeration without written values is, and `isMember`
// is true of exactly them: it reads the set's one table, whose switch names every member. So a
// member added to the enumeration fails to compile until its row is in the table, and is then
// in this list, and in everything sized and built from it.
template <typename Enum, bool isMember(Enum)>
constexpr auto everyMember() {
    constexpr std::size_t count = [] {
        std::size_t members = 0;
        while (isMember(static_cast<Enum>(members))) ++members;
        return members;
    }();
    static_assert(count > 0, "the members are numbered from 0");
    std::array<Enum, count> members{};
    for (std::size_t i = 0; i < count; ++i) members[i] = static_cast<Enum>(i);
    return members;
}

// Where `member` stands in everyMember's list: its number.
template <typename Enum>
constexpr std::size_t memberIndex(Enum member) {
    return static_cast<std::size_t>(member);
}

}  // namespace kesto
