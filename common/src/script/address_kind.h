#pragma once

#include <cstdint>

namespace kesto {

// The ways one key can own a coin: the output script pays its public key's hash, the P2WPKH
// script of that hash nested in P2SH, the hash as a version-0 witness program, or its Taproot
// output key.  Wallet files, sessions and answers number them alike.
enum class AddressKind : std::uint8_t {
    P2pkh = 0,
    P2shP2wpkh = 1,
    P2wpkh = 2,
    P2tr = 3,
};

}  // namespace kesto
