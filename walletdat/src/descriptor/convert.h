#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bip32/extended_key.h"
#include "common/secret/secure_bytes.h"
#include "descriptor/key_ring.h"
#include "keys/secret.h"
#include "records/wallet_file.h"

namespace walletdat::descriptor {

// A private key that a descriptor names directly (hex or WIF rather than an extended key).
struct PlainKey {
    Secret secret;
    bool compressed = false;
    // 33 or 65 bytes; for an x-only key the compressed key recomputed from the secret.
    PublicKeyBytes public_key;
};

// A descriptor in private form, with the keys its public keys resolved to.
struct Privatized {
    kesto::SecureText text;  // with a fresh checksum
    kesto::SecretVector<bip32::ExtendedPrivKey> extended_keys;
    kesto::SecretVector<PlainKey> plain_keys;
};

// Replaces every xprv/tprv by its xpub/tpub and every WIF by its public key in hex.
// Returns: the new text with a fresh checksum, or the input unchanged when nothing was
//   replaced.
std::string publicize(std::string_view text);

// Replaces every xpub/tpub and every hex public key whose secret the ring holds by its
// private form (xprv/tprv, or WIF for the network family), collecting the keys found.
// In: network: only whether it is Mainnet matters (the WIF version).
Privatized privatize(std::string_view public_text, const KeyRing& ring, WalletNetwork network);

}  // namespace walletdat::descriptor
