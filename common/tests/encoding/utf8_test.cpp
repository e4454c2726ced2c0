#include "common/encoding/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kesto {
namespace {

TEST(Utf8, OnlyWellFormedTextPasses) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xC3\xA9t\xC3\xA9", true},  // é
        {"\xE2\x82\xAC", true},       // €
        {"\xF0\x9F\x98\x80", true},   // U+1F600
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xC3", false},              // cut short
        {"\xC0\x80", false},          // overlong NUL
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\x80", false},              // lone continuation
        {"\xE2\x28\xA1", false},      // bad continuation
        {"\xFF", false},
    };
    for (const auto& [input, valid] : cases) {
        EXPECT_EQ(is_utf8(input), valid) << input;
    }
}

}  // namespace
}  // namespace kesto
