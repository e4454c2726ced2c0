#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/crypto/hash.h"
#include "lib/transaction.h"

namespace dwc {

using kesto::tagged_hash;

// Each output's value (8 bytes little-endian) and its script with its compact-size length,
// in order: the wire outputs without their count.
Bytes serialize_outputs(const std::vector<TxOut>& outputs);

// The parts of the signature hashes that cover the whole transaction, computed once so that
// signing n inputs hashes the transaction O(n) times rather than O(n^2).
struct SegwitV0Hashes {
    kesto::Hash256 prevouts;   // SHA-256d of every outpoint
    kesto::Hash256 sequences;  // SHA-256d of every sequence
    kesto::Hash256 outputs;    // SHA-256d of serialize_outputs
};
struct TaprootHashes {
    kesto::Hash256 prevouts;  // single SHA-256 each
    kesto::Hash256 amounts;
    kesto::Hash256 script_pubkeys;
    kesto::Hash256 sequences;
    kesto::Hash256 outputs;
};

/* The signature hashes of one transaction's inputs.
 *
 * Args:    tx: the transaction whose inputs carry their spent values and scripts (every input's,
 *          for Taproot).  It must outlive this object and keep its inputs, outputs, version,
 *          locktime, spent values and spent scripts while this object is used; signature
 *          scripts and witnesses may change, since no digest covers them.
 * The input index of every method must be below the number of inputs.
 */
class SighashContext {
  public:
    explicit SighashContext(const Transaction& tx);

    const SegwitV0Hashes& segwit_v0_hashes() const noexcept { return segwit_v0_; }
    const TaprootHashes& taproot_hashes() const noexcept { return taproot_; }

    // The 182-byte BIP 143 preimage under SIGHASH_ALL with the P2PKH script code of key_hash.
    std::array<std::uint8_t, 182> segwit_v0_preimage(std::size_t index,
                                                     const kesto::Hash160& key_hash) const;
    // BIP 143 digest for P2WPKH and P2SH-P2WPKH inputs of the key with this hash160.
    kesto::Hash256 segwit_v0(std::size_t index, const kesto::Hash160& key_hash) const;
    // Pre-segwit SIGHASH_ALL digest; the input's spent script is the script code.
    kesto::Hash256 legacy(std::size_t index) const;
    // The 175-byte BIP 341 key-path message for SIGHASH_DEFAULT, epoch byte first.
    std::array<std::uint8_t, 175> taproot_sigmsg(std::size_t index) const;
    // tagged_hash("TapSighash", taproot_sigmsg).
    kesto::Hash256 taproot(std::size_t index) const;

  private:
    const Transaction& tx_;
    SegwitV0Hashes segwit_v0_;
    TaprootHashes taproot_;
    // The legacy preimage around the signed input, serialised once: version and input
    // count; every input with an empty script (41 bytes each); outputs, locktime, hash type.
    Bytes legacy_head_;
    Bytes legacy_inputs_;
    Bytes legacy_tail_;
};

// One-off forms of the methods above, for a single input of a transaction.
kesto::Hash256 segwit_v0_sighash(const Transaction& tx, std::size_t index,
                                 const kesto::Hash160& key_hash);
kesto::Hash256 legacy_sighash(const Transaction& tx, std::size_t index);
std::array<std::uint8_t, 175> taproot_sigmsg(const Transaction& tx, std::size_t index);
kesto::Hash256 taproot_sighash(const Transaction& tx, std::size_t index);

// The bytes the legacy digest hashes, before the 4-byte hash type: the plain form of a copy
// whose inputs have empty scripts except the signed one, which has its spent script.
Bytes legacy_sighash_preimage(const Transaction& tx, std::size_t index);

}  // namespace dwc
