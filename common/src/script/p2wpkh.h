#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/crypto/hash.h"

namespace kesto {

// The P2WPKH output script of a key hash: 0x00, a 20-byte push and the hash.  It is also the
// redeem script of the P2SH-P2WPKH form of the same key.
inline std::array<std::uint8_t, 22> p2wpkh_script(const Hash160& key_hash) noexcept {
    std::array<std::uint8_t, 22> script{0x00, 0x14};
    std::copy(key_hash.begin(), key_hash.end(), script.begin() + 2);
    return script;
}

}  // namespace kesto
