/*
 * Computes the digests that input signatures commit to, for legacy, segwit v0 and Taproot key-path
 * spending. The SighashContext constructor walks the transaction and keeps what all inputs share:
 * hashes for the two segwit forms, serialised pieces for the legacy one. The per-input methods
 * then add only the fields of the input being signed. They read that input through the stored
 * reference but the shared parts from the cache, so a transaction changed after construction would
 * give digests mixing old and new fields. The free functions build a context for a single call.
 */
#include "lib/sighash.h"

#include <algorithm>

#include "common/encoding/compact_size.h"
#include "common/encoding/endian.h"

namespace dwc {
namespace {

constexpr std::array<std::uint8_t, 4> sighash_all = {0x01, 0x00, 0x00, 0x00};

// Copies the array and returns the position after it, so calls chain through a fixed buffer.
// Nothing checks the space left: the field sizes must add up to the buffer's size.
template <std::size_t N>
std::uint8_t* put(std::uint8_t* out, const std::array<std::uint8_t, N>& bytes) {
    return std::copy(bytes.begin(), bytes.end(), out);
}

std::array<std::uint8_t, 8> le64(std::uint64_t value) {
    std::array<std::uint8_t, 8> out;
    kesto::write_le64(out.data(), value);
    return out;
}

std::array<std::uint8_t, 4> le32(std::uint32_t value) {
    std::array<std::uint8_t, 4> out;
    kesto::write_le32(out.data(), value);
    return out;
}

template <std::size_t N>
void put_bytes(Bytes& out, const std::array<std::uint8_t, N>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// An input of the legacy preimage with its script left empty: outpoint, length 0, sequence.
constexpr std::size_t legacy_input_length = 36 + 1 + 4;

}  // namespace

// An output with a 22-byte script takes 8 + 1 + 22 = 31 bytes. No outputs give empty bytes.
Bytes serialize_outputs(const std::vector<TxOut>& outputs) {
    Bytes out;
    for (const TxOut& output : outputs) {
        kesto::append_le64(out, output.value);
        append_var_bytes(output.script, out);
    }
    return out;
}

// Feeds four hashers in one pass over the inputs, in input order, since the digests depend on that
// order.
SighashContext::SighashContext(const Transaction& tx) : tx_(tx) {
    kesto::Sha256 prevouts, sequences, amounts, script_pubkeys;
    Bytes script_with_length;
    for (const TxIn& input : tx.inputs) {
        prevouts.write(write_outpoint(input));
        sequences.write(le32(input.sequence));
        amounts.write(le64(input.spent_value));
        // The buffer is reused between inputs, so it must be emptied first or earlier scripts
        // would be hashed again.
        script_with_length.clear();
        append_var_bytes(input.spent_script, script_with_length);
        script_pubkeys.write(script_with_length);
    }
    // Serialised once for both uses below: the legacy tail takes the bytes, the Taproot part their
    // hash.
    const Bytes outputs = serialize_outputs(tx.outputs);

    kesto::append_le32(legacy_head_, tx.version);
    kesto::write_compact_size(tx.inputs.size(), legacy_head_);
    // The fixed 41 bytes per input let legacy() find an input by multiplication.
    legacy_inputs_.reserve(legacy_input_length * tx.inputs.size());
    for (const TxIn& input : tx.inputs) {
        put_bytes(legacy_inputs_, write_outpoint(input));
        legacy_inputs_.push_back(0x00);
        kesto::append_le32(legacy_inputs_, input.sequence);
    }
    kesto::write_compact_size(tx.outputs.size(), legacy_tail_);
    legacy_tail_.insert(legacy_tail_.end(), outputs.begin(), outputs.end());
    kesto::append_le32(legacy_tail_, tx.locktime);
    // The hash type ends the cached tail, so legacy() has nothing to append after it.
    put_bytes(legacy_tail_, sighash_all);

    taproot_.prevouts = prevouts.finish();
    taproot_.sequences = sequences.finish();
    taproot_.amounts = amounts.finish();
    taproot_.script_pubkeys = script_pubkeys.finish();
    taproot_.outputs = kesto::sha256(outputs);

    // SHA-256d is SHA-256 of the single hash the Taproot part already holds.
    segwit_v0_.prevouts = kesto::sha256(taproot_.prevouts);
    segwit_v0_.sequences = kesto::sha256(taproot_.sequences);
    segwit_v0_.outputs = kesto::sha256(taproot_.outputs);
}

// The fields fill the array exactly: 4 + 32 + 32 + 36 + 26 + 8 + 4 + 32 + 4 + 4 = 182. Their order
// is part of the digest.
std::array<std::uint8_t, 182> SighashContext::segwit_v0_preimage(
    std::size_t index, const kesto::Hash160& key_hash) const {
    const TxIn& input = tx_.inputs[index];
    std::array<std::uint8_t, 182> preimage;
    std::uint8_t* out = preimage.data();
    out = kesto::write_le32(out, tx_.version);
    out = put(out, segwit_v0_.prevouts);
    out = put(out, segwit_v0_.sequences);
    out = put(out, write_outpoint(input));
    // The script code is written with its length: 0x19 is 25, for 3 opcode bytes, the 20-byte hash
    // and the 2 bytes that follow it.
    out = put(out, std::array<std::uint8_t, 4>{0x19, 0x76, 0xA9, 0x14});
    out = put(out, key_hash);
    out = put(out, std::array<std::uint8_t, 2>{0x88, 0xAC});
    out = kesto::write_le64(out, input.spent_value);
    out = kesto::write_le32(out, input.sequence);
    out = put(out, segwit_v0_.outputs);
    out = kesto::write_le32(out, tx_.locktime);
    put(out, sighash_all);
    return preimage;
}

kesto::Hash256 SighashContext::segwit_v0(std::size_t index, const kesto::Hash160& key_hash) const {
    return kesto::sha256d(segwit_v0_preimage(index, key_hash));
}

// Streams the preimage rather than building a copy of the transaction for every input,
// which would make signing n legacy inputs cost O(n^2) in copies.
kesto::Hash256 SighashContext::legacy(std::size_t index) const {
    const TxIn& input = tx_.inputs[index];
    const ByteView inputs(legacy_inputs_);
    // Cuts the cached inputs around the signed one. For index 1 of 3, bytes 0 to 40 go in as they
    // are, the signed input replaces 41 to 81, and the rest resumes at 82.
    const std::size_t before = legacy_input_length * index;
    Bytes script;
    append_var_bytes(input.spent_script, script);
    kesto::Sha256 hash;
    hash.write(legacy_head_)
        .write(inputs.first(before))
        .write(write_outpoint(input))
        .write(script)
        .write(le32(input.sequence))
        .write(inputs.subspan(before + legacy_input_length))
        .write(legacy_tail_);
    // The second of the two SHA-256 rounds; the stream above gave the first.
    return kesto::sha256(hash.finish());
}

// Two leading bytes, two 4-byte fields, five 32-byte hashes, the spend type and a 4-byte index
// make 175. Amounts and scripts of all inputs are covered, so one wrong spent value changes the
// digest of every input.
std::array<std::uint8_t, 175> SighashContext::taproot_sigmsg(std::size_t index) const {
    std::array<std::uint8_t, 175> message;
    std::uint8_t* out = message.data();
    *out++ = 0x00;  // epoch
    *out++ = 0x00;  // SIGHASH_DEFAULT
    out = kesto::write_le32(out, tx_.version);
    out = kesto::write_le32(out, tx_.locktime);
    out = put(out, taproot_.prevouts);
    out = put(out, taproot_.amounts);
    out = put(out, taproot_.script_pubkeys);
    out = put(out, taproot_.sequences);
    out = put(out, taproot_.outputs);
    *out++ = 0x00;  // key path, no annex
    // Only the index tells the messages of two inputs apart; all the other bytes are the same.
    kesto::write_le32(out, static_cast<std::uint32_t>(index));
    return message;
}

kesto::Hash256 SighashContext::taproot(std::size_t index) const {
    return tagged_hash("TapSighash", taproot_sigmsg(index));
}

// Builds the whole stripped copy that legacy() avoids. The spent script goes where the signature
// script normally stands, and witnesses are left out. To get the digest from these bytes, the hash
// type must still be appended.
Bytes legacy_sighash_preimage(const Transaction& tx, std::size_t index) {
    Transaction copy;
    copy.version = tx.version;
    copy.locktime = tx.locktime;
    copy.outputs = tx.outputs;
    copy.inputs.reserve(tx.inputs.size());
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        TxIn input;
        input.previous = tx.inputs[i].previous;
        input.sequence = tx.inputs[i].sequence;
        if (i == index) input.script = tx.inputs[i].spent_script;
        copy.inputs.push_back(std::move(input));
    }
    return serialize_tx(copy, false);
}

// Each call hashes the whole transaction again, so signing several inputs should share one
// SighashContext. The index must be in range here too.
kesto::Hash256 segwit_v0_sighash(const Transaction& tx, std::size_t index,
                                 const kesto::Hash160& key_hash) {
    return SighashContext(tx).segwit_v0(index, key_hash);
}

kesto::Hash256 legacy_sighash(const Transaction& tx, std::size_t index) {
    return SighashContext(tx).legacy(index);
}

std::array<std::uint8_t, 175> taproot_sigmsg(const Transaction& tx, std::size_t index) {
    return SighashContext(tx).taproot_sigmsg(index);
}

kesto::Hash256 taproot_sighash(const Transaction& tx, std::size_t index) {
    return SighashContext(tx).taproot(index);
}

}  // namespace dwc
