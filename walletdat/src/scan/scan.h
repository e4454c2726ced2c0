#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bip32/extended_key.h"
#include "common/crypto/hash.h"
#include "common/script/address_kind.h"
#include "common/secret/secure_bytes.h"
#include "descriptor/convert.h"
#include "error/stop.h"
#include "keys/secret.h"
#include "records/wallet_file.h"
#include "summary/summary.h"

namespace walletdat {

using kesto::AddressKind;

// One key whose coins a sweep can collect, in one address kind.  Its secret is wiped when
// it goes away.
struct ScanKey {
    std::optional<std::size_t>
        descriptor;  // index into Extracted::descriptors; none for legacy keys
    PublicKeyBytes public_key;
    // crypto::hash160 of public_key when it was made already: a legacy key's three kinds
    // share it.  Without it, address() makes it.
    std::optional<kesto::Hash160> key_hash;
    std::optional<std::uint32_t> child;  // position in a wildcard range, without the hardened bit
    Secret secret;
    bool compressed = false;
    bool change = false;  // on an internal chain
    AddressKind kind = AddressKind::P2pkh;

    // A key derived from a descriptor: compressed, with the public key of its secret.
    static ScanKey from_derived(const bip32::ExtendedPrivKey& key, AddressKind kind,
                                std::optional<std::size_t> descriptor, bool change,
                                std::optional<std::uint32_t> child);

    // Returns: the key's address in its kind, in the Bitcoin form of the network (P2PKH
    //   0x00/0x6F, P2SH 0x05/0xC4, bech32 v0 / bech32m v1 with "bc", "tb" or "bcrt"); nothing
    //   for a segwit key that is not compressed, a P2TR key that is no valid point or whose
    //   tweak fails, or a network outside Mainnet..Regtest.
    std::optional<std::string> address(WalletNetwork network) const;
};

// A descriptor that yields no key, and why (one of a fixed set of sentences).
struct ScanSkip {
    std::string reason;
    std::size_t descriptor = 0;

    friend bool operator==(const ScanSkip&, const ScanSkip&) = default;
};

struct ScanKeys {
    kesto::SecretVector<ScanKey> keys;  // legacy keys first, then each descriptor's in order
    std::vector<ScanSkip> skipped;      // in descriptor order
};

// One legacy key of the file, with its secret.
struct ExtractedKey {
    PublicKeyBytes public_key;
    std::optional<std::string> hd_key_path;
    Secret secret;
    bool compressed = false;  // exactly when the public key has 33 bytes
    bool hd_seed = false;     // its hash160 is the wallet's HD seed id

    // Whether it is a key of Litecoin Core's MWEB keychain, whose metadata gives the path
    // "x/N": coins to it are MWEB outputs, never paid to any address kind searched here.
    bool mweb_keychain() const;
};

// Whether `path`, a legacy key's metadata path, is one of the MWEB keychain's ("x/N").
bool is_mweb_keychain_path(std::string_view path);

// One descriptor record prepared for derivation.
struct ExtractedDescriptor {
    std::string public_text;
    kesto::SecretVector<bip32::ExtendedPrivKey> extended_keys;
    kesto::SecretVector<descriptor::PlainKey> plain_keys;
    std::optional<kesto::SecureText> private_text;
    std::uint64_t creation_time = 0;
    std::int32_t next_index = 0;
    std::int32_t range_start = 0;
    std::int32_t range_end = 0;
};

// Everything extracted from an opened file.  Secrets are wiped when dropped.
struct Extracted {
    WalletInfo info;
    WalletNetwork network = WalletNetwork::Mainnet;  // the one its keys are read for
    kesto::SecretVector<ExtractedKey> keys;
    std::vector<ExtractedDescriptor> descriptors;

    // Each legacy key but the MWEB keychain's as P2PKH (and, compressed, as P2SH-P2WPKH and
    // P2WPKH), then the keys
    // of each pkh, wpkh, sh(wpkh) and key-path tr descriptor: a wildcard chain up to
    // min(max(next index, range end, 0) + gap, 100000) children, with its sibling /0 or /1
    // chain when no other descriptor covers it.  Never fails: a descriptor that yields
    // nothing is listed in `skipped` with its reason.
    // In: gap: the look-ahead past the used range, 1 to 1000.  stop: when it asks, the
    //     derivation ends early with the keys it has.
    ScanKeys keys_for_scan(std::uint32_t gap, StopToken stop = {}) const;

    // Returns: how many keys keys_for_scan(gap) gives at most (one fewer for each derivation
    //   that fails), counted without deriving any, so that a file can be refused before the
    //   work.
    std::uint64_t scan_key_count(std::uint32_t gap) const;
};

}  // namespace walletdat
