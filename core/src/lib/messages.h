#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The failure texts of keys, addresses, scripts, deposits, amounts, transactions and payments.
// A coin is named by its txid text as the request gave it and its vout: "{txid}:{vout}".
namespace dwc::message {

// Keys.
inline constexpr std::string_view private_key_length = "a private key is 32 bytes";
inline constexpr std::string_view invalid_private_key = "not a valid private key";
inline constexpr std::string_view uncompressed_wif =
    "this is an uncompressed-key WIF; export a compressed one";
inline constexpr std::string_view not_a_private_key = "not a private key";
inline constexpr std::string_view key_not_hex = "key is not hex";
inline constexpr std::string_view no_randomness = "the operating system's random source failed";

// Addresses and scripts.
inline constexpr std::string_view unknown_address_kind = "unknown address kind";
inline constexpr std::string_view wrong_program_length =
    "wrong program length for the address kind";
inline constexpr std::string_view too_short = "too short";
inline constexpr std::string_view not_base58 = "not base58";
// invalid character "c"
std::string invalid_character(char c);
inline constexpr std::string_view checksum_mismatch = "checksum mismatch: check for a typo";
inline constexpr std::string_view mixed_case = "mixed-case address";
inline constexpr std::string_view not_valid_address = "not a valid address";
inline constexpr std::string_view different_network = "address is for a different network";
inline constexpr std::string_view invalid_address_character = "invalid character in address";
inline constexpr std::string_view invalid_padding = "invalid padding";
inline constexpr std::string_view unsupported_segwit = "unsupported SegWit address";
inline constexpr std::string_view mweb = "MWEB addresses aren't supported; use an ltc1 address";
inline constexpr std::string_view not_an_address = "not an address";
inline constexpr std::string_view old_p2sh =
    "this is the old 3... form of a P2SH address, which is also a Bitcoin address; use the M... "
    "form";
inline constexpr std::string_view push_too_large = "push too large";

// Deposits.
inline constexpr std::string_view invalid_signer_set = "invalid signer set";
inline constexpr std::string_view signer_key_not_hex = "signer key is not hex";
inline constexpr std::string_view signer_keys_compressed = "signer keys must be compressed";

// Amounts.
inline constexpr std::string_view amount_form = "enter an amount like 0.025";
inline constexpr std::string_view over_amount_cap = "more than 84 million LTC";
// A sum or product of amounts that does not fit in 64 bits.
inline constexpr std::string_view amount_too_large = "amount too large";

// Transactions and signatures.
inline constexpr std::string_view not_hex = "not hex";
inline constexpr std::string_view truncated_transaction = "truncated transaction";
inline constexpr std::string_view transaction_too_large = "transaction too large";
inline constexpr std::string_view trailing_bytes = "trailing bytes after the transaction";
inline constexpr std::string_view signature_error = "signature error";

// Payments, and the coins and fees of sweeps.
std::string smallest_payment();
inline constexpr std::string_view smallest_payment_at_rate_zero =
    "the smallest payment is 1 litoshi";
inline constexpr std::string_view pays_from_p2wpkh =
    "the wallet pays from a native SegWit (P2WPKH) address";
std::string bad_value(std::string_view txid, std::uint32_t vout);
std::string listed_twice(std::string_view txid, std::uint32_t vout);
std::string no_transaction(std::string_view txid);
std::string wrong_transaction(std::string_view txid);
std::string no_output(std::string_view txid, std::uint32_t vout);
std::string not_yours(std::string_view txid, std::uint32_t vout);
// `maturing` is what coins of mining not yet spendable hold, the last of them spendable after
// `blocks` more blocks.
std::string not_enough(std::uint64_t have, std::uint64_t need, std::uint64_t maturing,
                       std::int64_t blocks);
std::string fee_too_high(std::uint64_t fee);
// The payment would spend more coins than a relayable transaction holds; `largest` is what the
// coins that fit can pay, less their fee.
std::string too_many_coins(std::uint64_t largest);
inline constexpr std::string_view not_the_plans_key = "this key does not own the plan's inputs";
inline constexpr std::string_view outputs_differ =
    "the signed transaction differs from the one reviewed; nothing was sent";

// "{txid}:{vout}"
std::string coin(std::string_view txid, std::uint32_t vout);

}  // namespace dwc::message
