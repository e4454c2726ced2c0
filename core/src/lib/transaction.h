#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/util/result.h"

namespace dwc {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// A transaction id, held in display order: the reverse of the bytes on the wire.
struct Txid {
    std::array<std::uint8_t, 32> bytes{};

    // 64 hexadecimal digits of either case, in display order; nothing on any other text.
    static std::optional<Txid> from_hex(std::string_view text);
    static Txid from_wire(ByteView wire32);
    // 64 lower-case hexadecimal digits, display order.
    std::string hex() const;
    std::array<std::uint8_t, 32> wire() const;

    friend bool operator==(const Txid&, const Txid&) = default;
};

struct OutPoint {
    Txid txid;
    std::uint32_t vout = 0;

    // "{txid}:{vout}" as a block explorer writes it.
    std::string text() const;

    friend bool operator==(const OutPoint&, const OutPoint&) = default;
};

struct TxIn {
    OutPoint previous;
    Bytes script;
    std::uint32_t sequence = 0;
    std::vector<Bytes> witness;
    // The coin being spent; never on the wire, filled by the planners for the signature hashes.
    std::uint64_t spent_value = 0;
    Bytes spent_script;

    friend bool operator==(const TxIn&, const TxIn&) = default;
};

struct TxOut {
    std::uint64_t value = 0;
    Bytes script;

    friend bool operator==(const TxOut&, const TxOut&) = default;
};

struct Transaction {
    std::uint32_t version = 0;
    std::vector<TxIn> inputs;
    std::vector<TxOut> outputs;
    std::uint32_t locktime = 0;

    friend bool operator==(const Transaction&, const Transaction&) = default;
};

// A parsed transaction with its plain-form bytes, cut from the raw bytes as they were given.
struct ParsedTx {
    Transaction tx;
    Bytes plain;
};

/* Reads a transaction in the plain or the witness form.
 *
 * Returns: the transaction and its plain-form bytes, or "truncated transaction",
 *          "transaction too large" or "trailing bytes after the transaction".
 *          No declared count or length sizes an allocation before its bytes are seen.
 */
kesto::Result<ParsedTx> parse_transaction(ByteView raw);

/* Reads the compact size at `position` and moves `position` past it.
 *
 * Returns: the value, or "truncated transaction" / "transaction too large" (0xFF form).
 */
kesto::Result<std::uint64_t> take_compact_size(ByteView raw, std::size_t& position);

// Appends the bytes after their compact-size length.
void append_var_bytes(ByteView bytes, Bytes& out);
// The compact-size length, then the bytes.
Bytes write_var_bytes(ByteView bytes);

// The 36-byte wire outpoint: txid in wire order, then vout little-endian.
std::array<std::uint8_t, 36> write_outpoint(const OutPoint& outpoint);
std::array<std::uint8_t, 36> write_outpoint(const TxIn& input);

// The wire form: with the witness extension when with_witness is true.
Bytes serialize_tx(const Transaction& tx, bool with_witness);
// The witness form exactly when some input has at least one witness item.
Bytes encode_tx(const Transaction& tx);
// True when some input has at least one witness item, empty items included.
bool has_witness(const Transaction& tx);

// SHA-256d of the plain-form bytes, in display order.
Txid txid_of_plain(ByteView plain);

/* The id of a raw transaction.
 *
 * Returns: 64 lower-case hexadecimal digits (display order), or the parser's message.
 */
kesto::Result<std::string> txid(ByteView raw);

}  // namespace dwc
