/*
 * Checks how SecretBytes owns, grows, wipes and places its buffer. Moves are proved by comparing
 * data pointers, and the wipe by looking at the old storage through a pointer taken beforehand.
 * The text must stay readable as a C string throughout, with a NUL just past its size. The last
 * test reads the kernel's flags for the mapping that holds the buffer.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "memory_mappings.h"
#include "services/secret_bytes.h"

namespace kesto {
namespace {

bool allZero(const char* bytes, std::size_t size) {
    return std::all_of(bytes, bytes + size, [](char c) { return c == 0; });
}

TEST(SecretBytes, HoldsUtf8AndMovesWithoutACopy) {
    // The umlaut becomes two bytes and the key sign, a surrogate pair in UTF-16, becomes four.
    SecretBytes text = SecretBytes::fromUtf8(u"p\u00e4ss \U0001F511");
    EXPECT_EQ(text.text(), "p\xc3\xa4ss \xf0\x9f\x94\x91");
    EXPECT_STREQ(text.c_str(), "p\xc3\xa4ss \xf0\x9f\x94\x91");
    const std::uint8_t* place = text.data();

    SecretBytes moved = std::move(text);
    EXPECT_EQ(moved.data(), place);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.data(), nullptr);

    // Starts with a buffer of its own, so the assignment has to replace it and not merely fill an
    // empty object.
    SecretBytes assigned(3);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.data(), place);
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(SecretBytes::fromUtf8(u"").empty());
}

TEST(SecretBytes, WipeOverwritesTheBytesInPlace) {
    SecretBytes text(QByteArrayView("a secret"));
    const char* bytes = text.c_str();
    ASSERT_EQ(text.view(), QByteArrayView("a secret"));
    text.wipe();
    EXPECT_TRUE(text.isEmpty());
    EXPECT_STREQ(text.c_str(), "");
    // Nine bytes: the eight of the text and its NUL. The pointer is still good because wiping
    // keeps the storage.
    EXPECT_TRUE(allZero(bytes, 9));
}

TEST(SecretBytes, GrowsAndMovesWithoutLosingItsText) {
    SecretBytes text;
    EXPECT_STREQ(text.c_str(), "");
    for (int i = 0; i < 100; ++i) text.append(QByteArrayView("0123456789"));
    EXPECT_EQ(text.size(), 1000u);
    // Twelve bytes reach across the seam between the first two appends.
    EXPECT_EQ(text.view().first(12), QByteArrayView("012345678901"));
    EXPECT_EQ(text.c_str()[1000], '\0');

    SecretBytes moved = std::move(text);
    EXPECT_EQ(moved.size(), 1000u);
    EXPECT_TRUE(text.isEmpty());
    SecretBytes other(QByteArrayView("x"));
    other = std::move(moved);
    EXPECT_EQ(other.size(), 1000u);
    EXPECT_EQ(other.view().last(10), QByteArrayView("0123456789"));
}

// Bytes written into a buffer of a given size read as a C string of that size.
TEST(SecretBytes, ABufferOfAGivenSizeIsZerosFollowedByANul) {
    SecretBytes sized(4);
    ASSERT_EQ(sized.size(), 4u);
    // Reads one byte past the size on purpose, to include the closing NUL.
    EXPECT_TRUE(allZero(sized.c_str(), 5));
    std::fill(sized.span().begin(), sized.span().end(), std::uint8_t('k'));
    EXPECT_STREQ(sized.c_str(), "kkkk");
    sized.append('!');
    EXPECT_STREQ(sized.c_str(), "kkkk!");
}

// The wallet key, a passphrase or a request that carries one stays out of swap and core dumps,
// however large the buffer grows.
TEST(SecretBytes, LiesOnTheSecretHeap) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // From well under a page, through several pages, to 1 MiB, so small and large allocations are
    // both covered.
    for (const std::size_t size : {std::size_t{64}, 3 * page, std::size_t{1} << 20}) {
        SecretBytes secret(size);
        // Looks at the middle of the buffer, so in the larger ones the page tested lies well
        // inside.
        const std::string flags = test::mappingFlags(secret.data() + size / 2);
        // "dd" marks memory left out of core dumps, and "lo" memory locked against swapping, which
        // is expected only where the process may lock memory.
        EXPECT_TRUE(test::hasFlag(flags, "dd")) << size << ":" << flags;
        if (test::mayLockMemory()) {
            EXPECT_TRUE(test::hasFlag(flags, "lo")) << size << ":" << flags;
        }
    }
}

}  // namespace
}  // namespace kesto
