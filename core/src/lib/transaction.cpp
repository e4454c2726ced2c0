/*
 * Converts transactions between wire bytes and structs, and computes their ids. Parsing moves one
 * `position` through the raw bytes, and the take_ helpers advance it as they read; lengths are
 * checked against the bytes left before anything is copied. Besides the fields, the parser yields
 * the plain form without witness data, and that is what the id is hashed from. Writing goes the
 * other way through serialize_tx, which builds on the outpoint and var-bytes helpers.
 */
#include "lib/transaction.h"

#include <algorithm>

#include "common/crypto/hash.h"
#include "common/encoding/compact_size.h"
#include "common/encoding/endian.h"
#include "common/encoding/hex.h"
#include "lib/messages.h"

namespace dwc {
namespace {

std::size_t remaining(ByteView raw, std::size_t position) {
    return raw.size() - position;
}

// Reads a compact-size length and checks that `extra` more bytes follow the bytes it counts.
kesto::Result<std::size_t> take_length(ByteView raw, std::size_t& position, std::size_t extra) {
    // `position` ends up at the first counted byte; the bytes themselves are left for take_bytes.
    auto length = take_compact_size(raw, position);
    if (!length) return length.failure();
    // The order matters: the subtraction can't wrap once the length is known to fit. With 10 bytes
    // left, a length of 7 and `extra` 4, the length fits but only 3 bytes would follow, so the
    // input counts as truncated.
    if (*length > remaining(raw, position) || remaining(raw, position) - *length < extra)
        return kesto::Failure{message::truncated_transaction};
    return static_cast<std::size_t>(*length);
}

// Copies without a bounds check, so the length must come from take_length at this same position.
Bytes take_bytes(ByteView raw, std::size_t& position, std::size_t length) {
    Bytes bytes(raw.begin() + static_cast<std::ptrdiff_t>(position),
                raw.begin() + static_cast<std::ptrdiff_t>(position + length));
    position += length;
    return bytes;
}

}  // namespace

std::optional<Txid> Txid::from_hex(std::string_view text) {
    // Checking the length first means the decoded bytes are exactly 32 and fill the array without
    // overrunning it.
    if (text.size() != 64) return std::nullopt;
    auto bytes = kesto::hex_decode(text);
    if (!bytes) return std::nullopt;
    Txid id;
    std::copy(bytes->begin(), bytes->end(), id.bytes.begin());
    return id;
}

// Needs at least 32 bytes and ignores further ones. The parser checks for 36 before calling;
// txid_of_plain passes a 32-byte digest.
Txid Txid::from_wire(ByteView wire32) {
    Txid id;
    std::reverse_copy(wire32.begin(), wire32.begin() + 32, id.bytes.begin());
    return id;
}

std::string Txid::hex() const {
    return kesto::hex_encode(bytes);
}

std::array<std::uint8_t, 32> Txid::wire() const {
    std::array<std::uint8_t, 32> wire;
    std::reverse_copy(bytes.begin(), bytes.end(), wire.begin());
    return wire;
}

std::string OutPoint::text() const {
    return message::coin(txid.hex(), vout);
}

kesto::Result<std::uint64_t> take_compact_size(ByteView raw, std::size_t& position) {
    if (position >= raw.size()) return kesto::Failure{message::truncated_transaction};
    // 0xFF introduces the 8-byte form. Refusing it here, before its bytes are read, keeps every
    // returned value within 32 bits, and such a prefix reports as too large even when the data
    // also stops short.
    if (raw[position] == 0xFF) return kesto::Failure{message::transaction_too_large};
    const auto size = kesto::read_compact_size(raw.subspan(position));
    if (!size) return kesto::Failure{message::truncated_transaction};
    // Moves past prefix and value together: FD 00 01 gives 256 and advances by 3. On failure
    // `position` stays where it was.
    position += size->length;
    return size->value;
}

kesto::Result<ParsedTx> parse_transaction(ByteView raw) {
    // Guarantees that the version and the two bytes inspected next can be read.
    if (raw.size() <= 5) return kesto::Failure{message::truncated_transaction};
    // The witness form puts 00 01 between the version and the input count. In the plain form byte
    // 4 is already the start of that count, so reading begins at 4 instead of 6.
    const bool witness_form = raw[4] == 0x00 && raw[5] == 0x01;
    std::size_t position = witness_form ? 6 : 4;

    ParsedTx parsed;
    Transaction& tx = parsed.tx;
    tx.version = kesto::read_le32(raw.data());

    auto input_count = take_compact_size(raw, position);
    if (!input_count) return input_count.failure();
    // Nothing is reserved from the count. Each input takes at least 41 bytes (36 outpoint, 1
    // length, 4 sequence), so an inflated count ends in a truncation error once the real bytes run
    // out.
    for (std::uint64_t i = 0; i < *input_count; ++i) {
        if (remaining(raw, position) < 36) return kesto::Failure{message::truncated_transaction};
        TxIn input;
        input.previous.txid = Txid::from_wire(raw.subspan(position, 32));
        input.previous.vout = kesto::read_le32(raw.data() + position + 32);
        position += 36;
        // The `extra` of 4 covers the sequence number, which is why it's read below without a
        // check of its own.
        auto length = take_length(raw, position, 4);
        if (!length) return length.failure();
        input.script = take_bytes(raw, position, *length);
        input.sequence = kesto::read_le32(raw.data() + position);
        position += 4;
        tx.inputs.push_back(std::move(input));
    }

    auto output_count = take_compact_size(raw, position);
    if (!output_count) return output_count.failure();
    for (std::uint64_t i = 0; i < *output_count; ++i) {
        if (remaining(raw, position) < 8) return kesto::Failure{message::truncated_transaction};
        TxOut output;
        output.value = kesto::read_le64(raw.data() + position);
        position += 8;
        // The script is the output's last field, so no extra bytes are asked for here; the
        // locktime is checked after the loops.
        auto length = take_length(raw, position, 0);
        if (!length) return length.failure();
        output.script = take_bytes(raw, position, *length);
        tx.outputs.push_back(std::move(output));
    }
    // Marks where the witness data or the locktime begins; the plain form is cut at this point.
    const std::size_t outputs_end = position;

    if (witness_form) {
        // The wire holds one witness stack per input, in input order, with no overall count. An
        // input without a witness still has its zero item count, and a zero-length item is kept as
        // an empty entry.
        for (TxIn& input : tx.inputs) {
            auto item_count = take_compact_size(raw, position);
            if (!item_count) return item_count.failure();
            for (std::uint64_t i = 0; i < *item_count; ++i) {
                auto length = take_length(raw, position, 0);
                if (!length) return length.failure();
                input.witness.push_back(take_bytes(raw, position, *length));
            }
        }
    }

    // Exactly the locktime must be left, so the two checks tell missing bytes from surplus ones.
    if (remaining(raw, position) < 4) return kesto::Failure{message::truncated_transaction};
    if (remaining(raw, position) > 4) return kesto::Failure{message::trailing_bytes};
    tx.locktime = kesto::read_le32(raw.data() + position);

    if (witness_form) {
        // Version, then inputs and outputs without the two marker bytes, then locktime. If the
        // outputs end at 120, that is 4 + 114 + 4 = 122 bytes.
        parsed.plain.reserve(4 + (outputs_end - 6) + 4);
        parsed.plain.insert(parsed.plain.end(), raw.begin(), raw.begin() + 4);
        parsed.plain.insert(parsed.plain.end(), raw.begin() + 6,
                            raw.begin() + static_cast<std::ptrdiff_t>(outputs_end));
        parsed.plain.insert(parsed.plain.end(), raw.end() - 4, raw.end());
    } else {
        parsed.plain.assign(raw.begin(), raw.end());
    }
    return parsed;
}

void append_var_bytes(ByteView bytes, Bytes& out) {
    kesto::write_compact_size(bytes.size(), out);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

Bytes write_var_bytes(ByteView bytes) {
    Bytes out;
    // Five bytes hold the prefix of any length up to 32 bits (FE and four bytes); a longer one
    // would only cost another allocation.
    out.reserve(bytes.size() + 5);
    append_var_bytes(bytes, out);
    return out;
}

std::array<std::uint8_t, 36> write_outpoint(const OutPoint& outpoint) {
    std::array<std::uint8_t, 36> out;
    const auto wire = outpoint.txid.wire();
    std::copy(wire.begin(), wire.end(), out.begin());
    kesto::write_le32(out.data() + 32, outpoint.vout);
    return out;
}

std::array<std::uint8_t, 36> write_outpoint(const TxIn& input) {
    return write_outpoint(input.previous);
}

// Fields must be written in the order parse_transaction reads them. Without the witness flag,
// stacks present in `tx` are left out, which gives the plain form; spent_value and spent_script
// are never written.
Bytes serialize_tx(const Transaction& tx, bool with_witness) {
    Bytes out;
    kesto::append_le32(out, tx.version);
    if (with_witness) {
        out.push_back(0x00);
        out.push_back(0x01);
    }
    kesto::write_compact_size(tx.inputs.size(), out);
    for (const TxIn& input : tx.inputs) {
        const auto outpoint = write_outpoint(input);
        out.insert(out.end(), outpoint.begin(), outpoint.end());
        append_var_bytes(input.script, out);
        kesto::append_le32(out, input.sequence);
    }
    kesto::write_compact_size(tx.outputs.size(), out);
    for (const TxOut& output : tx.outputs) {
        kesto::append_le64(out, output.value);
        append_var_bytes(output.script, out);
    }
    if (with_witness) {
        // Runs over all inputs, even those with an empty stack, because the reader expects a count
        // for each.
        for (const TxIn& input : tx.inputs) {
            kesto::write_compact_size(input.witness.size(), out);
            for (const Bytes& item : input.witness) append_var_bytes(item, out);
        }
    }
    kesto::append_le32(out, tx.locktime);
    return out;
}

bool has_witness(const Transaction& tx) {
    return std::any_of(tx.inputs.begin(), tx.inputs.end(),
                       [](const TxIn& input) { return !input.witness.empty(); });
}

Bytes encode_tx(const Transaction& tx) {
    return serialize_tx(tx, has_witness(tx));
}

// The digest comes out in wire order, so from_wire turns it round for display. Passing
// witness-form bytes would give a different hash, not the id.
Txid txid_of_plain(ByteView plain) {
    const auto digest = kesto::sha256d(plain);
    return Txid::from_wire(digest);
}

// Goes through the parser so that the plain and witness forms of one transaction give the same id.
kesto::Result<std::string> txid(ByteView raw) {
    auto parsed = parse_transaction(raw);
    if (!parsed) return parsed.failure();
    return txid_of_plain(parsed->plain).hex();
}

}  // namespace dwc
