#include "lib/transaction.h"

#include <algorithm>

#include "crypto/hash.h"
#include "encoding/hex.h"

namespace dwc {
namespace {

constexpr const char* truncated = "truncated transaction";
constexpr const char* too_large = "transaction too large";
constexpr const char* trailing = "trailing bytes after the transaction";

std::uint32_t read_u32(ByteView raw, std::size_t at) {
    return static_cast<std::uint32_t>(raw[at]) | static_cast<std::uint32_t>(raw[at + 1]) << 8 |
           static_cast<std::uint32_t>(raw[at + 2]) << 16 |
           static_cast<std::uint32_t>(raw[at + 3]) << 24;
}

std::uint64_t read_u64(ByteView raw, std::size_t at) {
    return static_cast<std::uint64_t>(read_u32(raw, at)) |
           static_cast<std::uint64_t>(read_u32(raw, at + 4)) << 32;
}

void append_u32(std::uint32_t value, Bytes& out) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void append_u64(std::uint64_t value, Bytes& out) {
    for (int shift = 0; shift < 64; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::size_t remaining(ByteView raw, std::size_t position) {
    return raw.size() - position;
}

// Reads a compact-size length and checks that `extra` more bytes follow the bytes it counts.
kesto::Result<std::size_t> take_length(ByteView raw, std::size_t& position, std::size_t extra) {
    auto length = take_compact_size(raw, position);
    if (!length) return length.failure();
    if (*length > remaining(raw, position) || remaining(raw, position) - *length < extra)
        return kesto::Failure{truncated};
    return static_cast<std::size_t>(*length);
}

Bytes take_bytes(ByteView raw, std::size_t& position, std::size_t length) {
    Bytes bytes(raw.begin() + static_cast<std::ptrdiff_t>(position),
                raw.begin() + static_cast<std::ptrdiff_t>(position + length));
    position += length;
    return bytes;
}

}  // namespace

std::optional<Txid> Txid::from_hex(std::string_view text) {
    if (text.size() != 64) return std::nullopt;
    auto bytes = kesto::hex_decode(text);
    if (!bytes) return std::nullopt;
    Txid id;
    std::copy(bytes->begin(), bytes->end(), id.bytes.begin());
    return id;
}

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
    return txid.hex() + ":" + std::to_string(vout);
}

kesto::Result<std::uint64_t> take_compact_size(ByteView raw, std::size_t& position) {
    if (position >= raw.size()) return kesto::Failure{truncated};
    const std::uint8_t first = raw[position];
    if (first < 0xFD) {
        position += 1;
        return std::uint64_t{first};
    }
    if (first == 0xFF) return kesto::Failure{too_large};
    const std::size_t width = first == 0xFD ? 2 : 4;
    if (remaining(raw, position) < 1 + width) return kesto::Failure{truncated};
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= std::uint64_t{raw[position + 1 + i]} << (8 * i);
    position += 1 + width;
    return value;
}

kesto::Result<ParsedTx> parse_transaction(ByteView raw) {
    if (raw.size() <= 5) return kesto::Failure{truncated};
    const bool witness_form = raw[4] == 0x00 && raw[5] == 0x01;
    std::size_t position = witness_form ? 6 : 4;

    ParsedTx parsed;
    Transaction& tx = parsed.tx;
    tx.version = read_u32(raw, 0);

    auto input_count = take_compact_size(raw, position);
    if (!input_count) return input_count.failure();
    for (std::uint64_t i = 0; i < *input_count; ++i) {
        if (remaining(raw, position) < 36) return kesto::Failure{truncated};
        TxIn input;
        input.previous.txid = Txid::from_wire(raw.subspan(position, 32));
        input.previous.vout = read_u32(raw, position + 32);
        position += 36;
        auto length = take_length(raw, position, 4);
        if (!length) return length.failure();
        input.script = take_bytes(raw, position, *length);
        input.sequence = read_u32(raw, position);
        position += 4;
        tx.inputs.push_back(std::move(input));
    }

    auto output_count = take_compact_size(raw, position);
    if (!output_count) return output_count.failure();
    for (std::uint64_t i = 0; i < *output_count; ++i) {
        if (remaining(raw, position) < 8) return kesto::Failure{truncated};
        TxOut output;
        output.value = read_u64(raw, position);
        position += 8;
        auto length = take_length(raw, position, 0);
        if (!length) return length.failure();
        output.script = take_bytes(raw, position, *length);
        tx.outputs.push_back(std::move(output));
    }
    const std::size_t outputs_end = position;

    if (witness_form) {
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

    if (remaining(raw, position) < 4) return kesto::Failure{truncated};
    if (remaining(raw, position) > 4) return kesto::Failure{trailing};
    tx.locktime = read_u32(raw, position);

    if (witness_form) {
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

void write_compact_size(std::uint64_t value, Bytes& out) {
    if (value < 0xFD) {
        out.push_back(static_cast<std::uint8_t>(value));
    } else if (value <= 0xFFFF) {
        out.push_back(0xFD);
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    } else {
        out.push_back(0xFE);
        append_u32(static_cast<std::uint32_t>(value), out);
    }
}

void append_var_bytes(ByteView bytes, Bytes& out) {
    write_compact_size(bytes.size(), out);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

Bytes write_var_bytes(ByteView bytes) {
    Bytes out;
    out.reserve(bytes.size() + 5);
    append_var_bytes(bytes, out);
    return out;
}

std::array<std::uint8_t, 36> write_outpoint(const OutPoint& outpoint) {
    std::array<std::uint8_t, 36> out;
    const auto wire = outpoint.txid.wire();
    std::copy(wire.begin(), wire.end(), out.begin());
    for (int i = 0; i < 4; ++i) out[32 + i] = static_cast<std::uint8_t>(outpoint.vout >> (8 * i));
    return out;
}

std::array<std::uint8_t, 36> write_outpoint(const TxIn& input) {
    return write_outpoint(input.previous);
}

Bytes serialize_tx(const Transaction& tx, bool with_witness) {
    Bytes out;
    append_u32(tx.version, out);
    if (with_witness) {
        out.push_back(0x00);
        out.push_back(0x01);
    }
    write_compact_size(tx.inputs.size(), out);
    for (const TxIn& input : tx.inputs) {
        const auto outpoint = write_outpoint(input);
        out.insert(out.end(), outpoint.begin(), outpoint.end());
        append_var_bytes(input.script, out);
        append_u32(input.sequence, out);
    }
    write_compact_size(tx.outputs.size(), out);
    for (const TxOut& output : tx.outputs) {
        append_u64(output.value, out);
        append_var_bytes(output.script, out);
    }
    if (with_witness) {
        for (const TxIn& input : tx.inputs) {
            write_compact_size(input.witness.size(), out);
            for (const Bytes& item : input.witness) append_var_bytes(item, out);
        }
    }
    append_u32(tx.locktime, out);
    return out;
}

bool has_witness(const Transaction& tx) {
    return std::any_of(tx.inputs.begin(), tx.inputs.end(),
                       [](const TxIn& input) { return !input.witness.empty(); });
}

Bytes encode_tx(const Transaction& tx) {
    return serialize_tx(tx, has_witness(tx));
}

Txid txid_of_plain(ByteView plain) {
    const auto digest = kesto::sha256d(plain);
    return Txid::from_wire(digest);
}

kesto::Result<std::string> txid(ByteView raw) {
    auto parsed = parse_transaction(raw);
    if (!parsed) return parsed.failure();
    return txid_of_plain(parsed->plain).hex();
}

}  // namespace dwc
