#pragma once

#include <cstdint>
#include <optional>

#include "error/error.h"
#include "error/stop.h"
#include "keys/secret.h"
#include "records/wallet_file.h"

namespace walletdat {

// The wallet's master key, which decrypts its encrypted key records.
using MasterKey = kesto::SecretArray<32>;

// Reads the secret of an unencrypted key record (DER private key) and checks it against the
// record's public key, whose length (33 or 65) decides the form compared.
// Returns: the secret, or Corrupt "private key encoding is malformed" /
//   Corrupt "a private key does not match its public key".
error::Result<Secret> plain_secret(ByteView der_private_key, ByteView public_key);

// Decrypts an encrypted secret with the master key (IV: SHA-256d of the public key) and
// checks that it gives the public key back.
// Returns: the secret, or nothing.
std::optional<Secret> decrypt_secret(const MasterKey& master_key, ByteView encrypted_secret,
                                     ByteView public_key);

// The secret of an encrypted key record.
// Returns: the secret, Encrypted when no master key is given, or
//   Corrupt "an encrypted key does not decrypt with the wallet's master key".
error::Result<Secret> crypted_secret(const std::optional<MasterKey>& master_key,
                                     ByteView encrypted_secret, ByteView public_key);

// Derives the master key from the passphrase: SHA-512 of passphrase and salt, hashed again
// for each further iteration, decrypts a master-key record of derivation method 0.  The
// first encrypted key record (else the first descriptor encrypted key record) tests each
// candidate; without one the first candidate of 32 bytes is taken.
// Returns: the master key, or Corrupt "encrypted keys but no master key",
//   Unsupported "key derivation method {n}", Unsupported for rounds past
//   max_derivation_rounds (before any is run), Cancelled or WrongPassphrase.
// In: passphrase: the passphrase's UTF-8 bytes.  stop: looked at every few thousand rounds.
error::Result<MasterKey> unlock(const WalletFile& wallet, ByteView passphrase, StopToken stop = {});

// The most SHA-512 rounds one passphrase try may run, over all master-key records.  Wallets
// calibrate their count to a tenth of a second of hashing, a few million rounds at most;
// this allows ten times that and keeps a try near half a minute.
inline constexpr std::uint64_t max_derivation_rounds = 50'000'000;

}  // namespace walletdat
