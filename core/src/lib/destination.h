#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/secret/secure_bytes.h"
#include "common/util/result.h"
#include "lib/versions.h"

namespace dwc {

// What an output pays to: a kind and its hash or witness program, whose length the kind
// fixes.  Only make() builds one, so kind and length always agree.
class Destination {
  public:
    // The kinds, as the decodeAddress answer numbers them.
    static constexpr std::uint8_t p2pkh = 0;   // 20 bytes, Base58Check with `p2pkh`
    static constexpr std::uint8_t p2sh = 1;    // 20 bytes, Base58Check with `p2sh`
    static constexpr std::uint8_t p2wpkh = 2;  // 20 bytes, bech32 version 0
    static constexpr std::uint8_t p2wsh = 3;   // 32 bytes, bech32 version 0
    static constexpr std::uint8_t p2tr = 4;    // 32 bytes, bech32m version 1

    // Returns: the destination holding a copy of the program; "unknown address kind"
    //          (kind 5 or more) or "wrong program length for the address kind".
    static kesto::Result<Destination> make(std::uint8_t kind,
                                           std::span<const std::uint8_t> program);

    std::uint8_t kind() const noexcept { return kind_; }
    const std::vector<std::uint8_t>& program() const noexcept { return program_; }

    // The address text with the network's prefixes (the hrp used unchanged).
    std::string address(const Versions& versions) const;
    // The output script: 76a914..88ac, a914..87, 0014.., 0020.., 5120..
    std::vector<std::uint8_t> pk_script() const;

    friend bool operator==(const Destination&, const Destination&) = default;

  private:
    Destination(std::uint8_t kind, std::vector<std::uint8_t> program)
        : kind_(kind), program_(std::move(program)) {}

    std::uint8_t kind_;
    std::vector<std::uint8_t> program_;
};

// Reads an address that a person typed or pasted, refusing every form the wallet does not
// pay to, each with its own message (MWEB, mixed case, other networks, the old 3... P2SH
// form, checksum errors, unsupported witness versions and lengths, ...).
kesto::Result<Destination> decode_address(std::string_view text, const Versions& versions);

struct Base58Check {
    std::uint8_t version = 0;
    kesto::SecureBytes payload;  // may hold a private key, so it is wiped when dropped
};
// Returns: version byte and payload of Base58Check text (white space around it removed);
//          "too short", "not base58", "invalid character \"c\"" or
//          "checksum mismatch: check for a typo".
kesto::Result<Base58Check> base58check_decode(std::string_view text);

struct SegwitProgram {
    std::uint8_t version = 0;
    std::vector<std::uint8_t> program;
};
// Returns: witness version and program of a bech32 (version 0) or bech32m (1 to 16)
//          address of the expected hrp; "mixed-case address", "not a valid address",
//          "address is for a different network", "invalid character in address",
//          "checksum mismatch: check for a typo" or "invalid padding".
kesto::Result<SegwitProgram> segwit_decode(std::string_view text, std::string_view hrp);

// True unless the text mixes upper and lower case (Unicode case mapping).
bool check_address_case(std::string_view text);

}  // namespace dwc
