/*
 * Checks the decimal text of integers of several widths, with the ends of their ranges.
 */
#include "common/encoding/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kesto {
namespace {

TEST(Decimal, WritesEveryWidthAndSign) {
    EXPECT_EQ(decimal(0), "0");
    EXPECT_EQ(decimal(std::uint8_t{255}), "255");
    EXPECT_EQ(decimal(-7), "-7");
    EXPECT_EQ(decimal(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    // This value has no positive counterpart in 64 signed bits, so plain negation would overflow.
    EXPECT_EQ(decimal(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(Decimal(std::uint32_t{4294967295u}).view(), "4294967295");
}

}  // namespace
}  // namespace kesto
