#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace localbridge {

// One output: its script in hex and its value.
struct TxOutput {
    std::string script;
    std::uint64_t value = 0;
};

// A transaction of version 2 with these outputs and no inputs, in hex: what the node's
// wallet funds, signs and sends, so that payments go to scripts rather than to address texts.
std::string unfunded_transaction(const std::vector<TxOutput>& outputs);

// OP_RETURN with one push of the payload (at most 75 bytes); both in hex.
std::string data_script(const std::string& payload_hex);

// The mark that a credit on KESTO carries: which deposit (txid in display order, output
// index) it pays.  Deposits and credits are matched by it after a restart too.
std::string credit_mark(const std::string& deposit_txid, std::uint32_t vout);

// The mark that a Litecoin payout carries: the KESTO withdrawal it pays.
std::string payout_mark(const std::string& withdrawal_txid);

// True for a transaction id: 64 hexadecimal digits.
bool is_txid(const std::string& text);

}  // namespace localbridge
