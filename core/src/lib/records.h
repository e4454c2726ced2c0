#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "secret/secure_bytes.h"

namespace dwc {

// Address and key prefixes of one network.
struct Versions {
    std::uint8_t p2pkh = 0;
    std::uint8_t p2sh = 0;
    std::uint8_t wif = 0;
    std::string hrp;

    friend bool operator==(const Versions&, const Versions&) = default;
};

// The Litecoin main network: what a request without "versions" uses.
inline Versions litecoin_main_versions() { return {0x30, 0x32, 0xB0, "ltc"}; }
// Testnet, testnet4 and signet sessions.
inline Versions litecoin_test_versions() { return {0x6F, 0x3A, 0xEF, "tltc"}; }
inline Versions litecoin_regtest_versions() { return {0x6F, 0x3A, 0xEF, "rltc"}; }

// A coin of the own address, as the bridge reports it.
struct Utxo {
    std::string txid;
    std::uint32_t vout = 0;
    std::string value;  // litoshis as decimal text; only orders coins, never summed
    std::string script;
    std::int64_t confirmations = 0;

    friend bool operator==(const Utxo&, const Utxo&) = default;
};

// The bridge's multisig signer set.
struct Signers {
    std::uint8_t required = 0;
    std::vector<std::string> public_keys;

    friend bool operator==(const Signers&, const Signers&) = default;
};

// A coin of a sweep of imported keys.
struct SweepInput {
    std::string txid;
    std::uint32_t vout = 0;
    std::uint64_t key_index = 0;

    friend bool operator==(const SweepInput&, const SweepInput&) = default;
};

// A coin of a sweep of an open wallet-file session.
struct SessionInput {
    std::string txid;
    std::uint32_t vout = 0;
    std::uint64_t key_ref = 0;

    friend bool operator==(const SessionInput&, const SessionInput&) = default;
};

// A private key of a sweep, as hex text; the text is wiped when dropped.
struct ImportedKey {
    kesto::SecureText key;
    bool compressed = false;

    friend bool operator==(const ImportedKey&, const ImportedKey&) = default;
};

// Raw transactions by txid text, proving the coins a request spends.
using RawTxs = std::map<std::string, std::string>;

}  // namespace dwc
