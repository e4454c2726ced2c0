/*
 * Writes transactions and data scripts directly as hex text, two digits per byte, so sizes in
 * bytes are half the length of the text.
 */
#include "transactions.h"

#include <cstdio>
#include <stdexcept>

namespace localbridge {
namespace {

constexpr const char* credit_tag = "4b4c4243";  // "KLBC"
constexpr const char* payout_tag = "4b4c4250";  // "KLBP"

std::string hex_byte(unsigned value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", value & 0xff);
    return text;
}

// Least significant byte first: (2, 4) gives "02000000", the version that a transaction starts
// with.
std::string little_endian(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += hex_byte(static_cast<unsigned>(value >> (8 * i)));
    return out;
}

// Counts up to 252 take one byte, since 0xfd and above announce a longer form: 253 becomes
// "fdfd00". The last form holds four bytes, so n must fit in 32 bits.
std::string compact_size(std::uint64_t n) {
    if (n < 0xfd) return hex_byte(static_cast<unsigned>(n));
    if (n <= 0xffff) return "fd" + little_endian(n, 2);
    return "fe" + little_endian(n, 4);
}

}  // namespace

std::string unfunded_transaction(const std::vector<TxOutput>& outputs) {
    std::string hex = little_endian(2, 4) + compact_size(0) + compact_size(outputs.size());
    for (const TxOutput& output : outputs)
        hex +=
            little_endian(output.value, 8) + compact_size(output.script.size() / 2) + output.script;
    return hex + little_endian(0, 4);
}

std::string data_script(const std::string& payload_hex) {
    const std::size_t size = payload_hex.size() / 2;
    // A length byte up to 75 is itself the push opcode; 76 would be read as OP_PUSHDATA1.
    if (size > 75) throw std::invalid_argument("data payload longer than 75 bytes");
    return "6a" + hex_byte(static_cast<unsigned>(size)) + payload_hex;
}

std::string credit_mark(const std::string& deposit_txid, std::uint32_t vout) {
    // 4 + 32 + 4 = 40 bytes for a 64-digit txid, so the script starts with "6a28".
    return data_script(credit_tag + deposit_txid + little_endian(vout, 4));
}

std::string payout_mark(const std::string& withdrawal_txid) {
    return data_script(payout_tag + withdrawal_txid);
}

bool is_txid(const std::string& text) {
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

}  // namespace localbridge
