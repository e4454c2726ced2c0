#pragma once

#include "common/crypto/hash.h"

// The reader's hash helpers are the shared ones; this name is what the wallet core calls.
namespace walletdat::crypto {

// RIPEMD-160 of SHA-256: P2PKH and P2WPKH programs, BIP 32 fingerprints, HD seed ids.
using kesto::hash160;

}  // namespace walletdat::crypto
