/*
 * Computes each input's pre-segwit digest by hashing shared pieces around the one input that
 * carries a script. The constructor serialises the transaction once with empty scripts and cuts it
 * into head, inputs and tail, and digest streams these with the chosen input replaced. The cuts
 * rely on each emptied input taking 41 bytes, so input i starts at 41 * i.
 */
#include "sweep/legacy_digests.h"

namespace dwc::sweep {
namespace {

// Outpoint, the empty script's length byte, sequence.
constexpr std::size_t empty_input_length = 36 + 1 + 4;
constexpr std::uint8_t sighash_all[4] = {0x01, 0x00, 0x00, 0x00};

}  // namespace

LegacyDigests::LegacyDigests(const Transaction& tx) : tx_(tx) {
    Transaction emptied;
    emptied.version = tx.version;
    emptied.locktime = tx.locktime;
    emptied.outputs = tx.outputs;
    emptied.inputs.reserve(tx.inputs.size());
    for (const TxIn& input : tx.inputs) {
        // Only outpoint and sequence are copied; a script left in would break the fixed 41-byte
        // stride.
        TxIn copy;
        copy.previous = input.previous;
        copy.sequence = input.sequence;
        emptied.inputs.push_back(copy);
    }
    const Bytes plain = serialize_tx(emptied, false);
    Bytes count;
    write_compact_size(tx.inputs.size(), count);
    // With 2 inputs the count takes one byte, so the head is 5 bytes, the inputs 82, and the tail
    // starts at 87.
    const std::size_t head_length = 4 + count.size();
    const std::size_t inputs_length = empty_input_length * tx.inputs.size();
    head_.assign(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(head_length));
    inputs_.assign(plain.begin() + static_cast<std::ptrdiff_t>(head_length),
                   plain.begin() + static_cast<std::ptrdiff_t>(head_length + inputs_length));
    tail_.assign(plain.begin() + static_cast<std::ptrdiff_t>(head_length + inputs_length),
                 plain.end());
    tail_.insert(tail_.end(), std::begin(sighash_all), std::end(sighash_all));
}

kesto::Hash256 LegacyDigests::digest(std::size_t index) const {
    const TxIn& input = tx_.inputs[index];
    const ByteView all(inputs_);
    const std::size_t before = empty_input_length * index;
    Bytes script_length;
    write_compact_size(input.spent_script.size(), script_length);
    const auto outpoint = write_outpoint(input);
    const std::uint8_t sequence[4] = {static_cast<std::uint8_t>(input.sequence),
                                      static_cast<std::uint8_t>(input.sequence >> 8),
                                      static_cast<std::uint8_t>(input.sequence >> 16),
                                      static_cast<std::uint8_t>(input.sequence >> 24)};

    kesto::Sha256 hash;
    // For index 1 of 3, `before` is 41: the first 41 bytes go in as they are, input 1 is written
    // with its script, and the rest resumes at byte 82.
    hash.write(head_)
        .write(all.first(before))
        .write(outpoint)
        .write(script_length)
        .write(input.spent_script)
        .write(sequence)
        .write(all.subspan(before + empty_input_length))
        .write(tail_);
    const kesto::Hash256 once = hash.finish();
    return kesto::sha256(once);
}

}  // namespace dwc::sweep
