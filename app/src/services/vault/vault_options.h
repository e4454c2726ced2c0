#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>

namespace kesto {

// What Argon2id spends on turning the vault passphrase into the key that seals the enclave key.
struct PassphraseCost {
    std::uint32_t passes = 3;
    std::uint32_t memoryKiB = 64 * 1024;

    // The cost of every vault this program makes.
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
    // Argon2id's cost for the passphrase of a new vault (stored in the vault's file).
    PassphraseCost newVaultCost = PassphraseCost::standard();
    // Whether the vault can protect a key at all.
    std::function<bool()> keyStoreReady = protectedKeyStoreReady;
    // Runs after a file's new contents are on disk and before they replace the old file.
    std::function<void()> beforeReplace;
};

}  // namespace kesto
