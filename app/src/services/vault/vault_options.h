#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace kesto {

// What Argon2id spends on turning the vault passphrase into the key that seals the enclave key.
struct PassphraseCost {
    std::uint32_t passes = 3;
    std::uint32_t memoryKiB = 64 * 1024;

    // The passes a new vault gets at the least and at the most; the most is also the most a
    // vault's file may ask for.
    static constexpr std::uint32_t fewestPasses = 3;
    static constexpr std::uint32_t mostPasses = 32;

    // The memory of every vault this program makes, at its fewest passes.
    static constexpr PassphraseCost standard() { return {}; }
    // libsodium's least, for tests.
    static constexpr PassphraseCost minimum() { return {1, 8}; }

    friend bool operator==(const PassphraseCost&, const PassphraseCost&) = default;
};

// How the vault changes a file's mode: chmod's signature.
using ModeChange = std::function<int(const char* path, mode_t mode)>;

// Whether libsodium and OpenSSL's random source work; without them no key is protected.
bool protectedKeyStoreReady();

// What a caller may set of how the vault works; the defaults are the program's.
struct VaultOptions {
    // Argon2id's cost for the passphrase of a new vault (stored in the vault's file); nothing:
    // the standard memory with the passes that make one unwrap take about a second on this
    // machine, timed as the vault is made.
    std::optional<PassphraseCost> newVaultCost;
    // Whether the vault can protect a key at all.
    std::function<bool()> keyStoreReady = protectedKeyStoreReady;
    // Runs after a file's new contents are on disk and before they replace the old file.
    std::function<void()> beforeReplace;
};

}  // namespace kesto
