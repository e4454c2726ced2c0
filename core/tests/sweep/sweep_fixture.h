/*
 * Gives the sweep tests fixed keys, made-up coins and signature checks that call libsecp256k1
 * directly. Funding::fund serializes a transaction paying the given scripts and files it in
 * raw_txs under its txid, the form in which the planner takes it. The two verifiers take
 * signatures as they stand in a script or witness and answer false for malformed ones.
 */
#pragma once

#include <secp256k1.h>
#include <secp256k1_extrakeys.h>
#include <secp256k1_schnorrsig.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/crypto/hash.h"
#include "common/crypto/secp256k1_context.h"
#include "common/encoding/hex.h"
#include "lib/transaction.h"
#include "sweep/sweep.h"
#include "sweep/sweep_key.h"

namespace dwc::test {

// The four address kinds by their short names.
inline constexpr AddressKind p2pkh = AddressKind::P2pkh;
inline constexpr AddressKind nested = AddressKind::P2shP2wpkh;
inline constexpr AddressKind native = AddressKind::P2wpkh;
inline constexpr AddressKind taproot = AddressKind::P2tr;

// A key whose 32 secret bytes are `last` after 31 bytes of `fill`.
inline SweepKey sweep_key(std::uint8_t fill, std::uint8_t last, bool compressed = true) {
    std::array<std::uint8_t, 32> bytes;
    bytes.fill(fill);
    bytes[31] = last;
    // The bytes must form a valid secp256k1 secret, from 1 to below the group order; 0xFF
    // throughout, for example, is too large.
    return SweepKey{Key::from_bytes(bytes).value(), compressed};
}

// The kind must be one the key has: an uncompressed key has p2pkh alone.
inline Bytes script_of(const SweepKey& key, AddressKind kind) {
    return key.destination(kind).value().value().pk_script();
}

// Funding transactions of made-up coins, kept in a rawTxs map.
class Funding {
  public:
    // A transaction paying the outputs; gives its txid text.
    std::string fund(std::vector<TxOut> outputs) {
        Transaction tx;
        tx.version = 2;
        TxIn input;
        // A new outpoint per call keeps txids apart even for equal outputs: 0x01 repeated, then
        // 0x02, with the pattern coming round after 256 calls.
        input.previous.txid.bytes.fill(static_cast<std::uint8_t>(++count_));
        input.sequence = 0xFFFFFFFF;
        tx.inputs.push_back(input);
        tx.outputs = std::move(outputs);
        const Bytes plain = serialize_tx(tx, false);
        const std::string id = txid_of_plain(plain).hex();
        raw_txs[id] = kesto::hex_encode(plain);
        return id;
    }
    std::string fund(const Bytes& script, std::uint64_t value) {
        return fund({TxOut{value, script}});
    }

    RawTxs raw_txs;

  private:
    int count_ = 0;
};

inline bool ecdsa_verifies(ByteView signature_with_type, ByteView public_key,
                           const kesto::Hash256& digest) {
    const secp256k1_context* context = kesto::secp256k1_ctx();
    // 0x01 is SIGHASH_ALL. The type byte is not part of the DER signature, so it is left out of
    // the parse below.
    if (signature_with_type.empty() || signature_with_type.back() != 0x01) return false;
    secp256k1_ecdsa_signature signature;
    if (secp256k1_ecdsa_signature_parse_der(context, &signature, signature_with_type.data(),
                                            signature_with_type.size() - 1) != 1)
        return false;
    secp256k1_ecdsa_signature normalized;
    // Normalizing returns 1 when it had to change S, so 0 means that S was low already.
    if (secp256k1_ecdsa_signature_normalize(context, &normalized, &signature) != 0)
        return false;  // high S
    secp256k1_pubkey point;
    if (secp256k1_ec_pubkey_parse(context, &point, public_key.data(), public_key.size()) != 1)
        return false;
    return secp256k1_ecdsa_verify(context, &signature, digest.data(), &point) == 1;
}

inline bool schnorr_verifies(ByteView signature, ByteView output_key,
                             const kesto::Hash256& digest) {
    const secp256k1_context* context = kesto::secp256k1_ctx();
    secp256k1_xonly_pubkey point;
    // The library reads 64 and 32 bytes from bare pointers, so the lengths have to be checked
    // first.
    if (signature.size() != 64 || output_key.size() != 32) return false;
    if (secp256k1_xonly_pubkey_parse(context, &point, output_key.data()) != 1) return false;
    return secp256k1_schnorrsig_verify(context, signature.data(), digest.data(), 32, &point) == 1;
}

}  // namespace dwc::test
