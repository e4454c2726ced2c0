/*
 * Checks the equality of secrets, then what the secret heap does with memory. The flags of the
 * mapping around an address tell whether it is locked ("lo") and left out of core dumps ("dd").
 * The case without a lock budget runs in a forked child, as the lowered limit would otherwise stay
 * with the tests that follow.
 */
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/secret/secret_array.h"
#include "common/secret/secure_bytes.h"
#include "memory_mappings.h"

namespace kesto {
namespace {

TEST(SecretEquality, EveryByteCounts) {
    SecretArray<32> a;
    for (std::size_t i = 0; i < 32; ++i) a[i] = static_cast<std::uint8_t>(i);
    SecretArray<32> b = a;
    EXPECT_TRUE(a == b);
    for (const std::size_t at : {0u, 17u, 31u}) {
        SecretArray<32> c = a;
        c[at] ^= 0x80;
        EXPECT_FALSE(a == c) << at;
    }
    EXPECT_TRUE(SecureText("passphrase") == SecureText("passphrase"));
    EXPECT_FALSE(SecureText("passphrase") == SecureText("passphrasE"));
    EXPECT_FALSE(SecureText("passphrase") == SecureText("pass"));
    EXPECT_TRUE(SecureText() == SecureText(""));
}

using test::hasFlag;
using test::mappingFlags;
using test::mayLockMemory;

TEST(WipingAllocator, HeldBlocksStayOutOfSwapAndCoreDumps) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // With 4 KiB pages, 20 and 12288 bytes come from shared chunks, while 1 MiB is above the 16
    // KiB block limit and has pages of its own.
    for (const std::size_t size : {std::size_t{20}, 3 * page, std::size_t{1} << 20}) {
        SecureBytes secret(size, 0x5A);
        const std::string flags = mappingFlags(secret.data() + size / 2);
        EXPECT_TRUE(hasFlag(flags, "dd")) << size << ":" << flags;
        if (mayLockMemory()) {
            EXPECT_TRUE(hasFlag(flags, "lo")) << size << ":" << flags;
        }
    }
}

// Blocks of every size, taken and given back in a shuffled order, never overlap.
TEST(WipingAllocator, BlocksKeepTheirBytesWhateverElseIsTakenAndGivenBack) {
    std::vector<SecureBytes> held;
    std::uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1103515245 + 12345; };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1500; ++i) {
            // One block in fifty may be up to 40000 bytes long, which reaches past the shared
            // chunks; the others have 1 to 300 bytes.
            const std::size_t size = 1 + next() % (i % 50 == 0 ? 40000 : 300);
            held.emplace_back(size, static_cast<std::uint8_t>(held.size()));
        }
        for (std::size_t i = 0; i < held.size(); ++i) {
            // The first byte stands for the fill value, because blocks change places between
            // rounds and the index no longer gives it.
            const auto expected = static_cast<std::uint8_t>(held[i].front());
            for (const std::uint8_t byte : held[i]) ASSERT_EQ(byte, expected) << i;
        }
        for (std::size_t i = 0; i < held.size();) {
            if (next() % 2 == 0) {
                held[i] = std::move(held.back());
                held.pop_back();
            } else {
                // Only a kept block moves the index on; after a removal the block brought in from
                // the end gets its own draw.
                ++i;
            }
        }
    }
}

// Without the right to lock memory and with no lock budget, secrets are still held (and kept
// out of core dumps), only not locked.
TEST(WipingAllocator, PastTheLockLimitBlocksAreHeldUnlocked) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child answers by exit code alone, a different one for each step that fails. It leaves by
    // _exit, so it does not run the parent's exit handlers.
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) != 0) ::_exit(2);
        // This capability lifts the lock limit, so a zero limit means nothing until it is gone.
        // Its number is 14, which is bit 14 of the first word.
        data[CAP_IPC_LOCK / 32].effective &= ~(1u << (CAP_IPC_LOCK % 32));
        if (::syscall(SYS_capset, &header, data) != 0) ::_exit(3);
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_MEMLOCK, &none) != 0) ::_exit(4);
        // Too large for a shared chunk, so its pages are mapped now, under the zero limit.
        SecureBytes secret(1 << 20, 0x5A);
        const std::string flags = mappingFlags(secret.data() + secret.size() / 2);
        if (hasFlag(flags, "lo")) ::_exit(5);
        if (!hasFlag(flags, "dd")) ::_exit(6);
        // Growth moves the bytes to a new mapping: the first must still be 0x5A and the added ones
        // 0x33.
        secret.resize(3 << 20, 0x33);
        ::_exit(secret[0] == 0x5A && secret.back() == 0x33 ? 0 : 7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kesto
