#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/secret/secure_bytes.h"

namespace walletdat {

using Bytes = std::vector<std::uint8_t>;
using DescriptorId = std::array<std::uint8_t, 32>;
using SeedId = std::array<std::uint8_t, 20>;

// Byte strings in the order of their bytes, the order of std::less. g++ 12 at -O3 warns,
// wrongly, of a memcmp past every object inside std::vector's own <=>, and not here.
struct BytesLess {
    bool operator()(const Bytes& a, const Bytes& b) const noexcept {
        return std::ranges::lexicographical_compare(a, b);
    }
};

// How the file stores its records.
enum class StorageFormat : std::uint8_t {
    BerkeleyDb = 0,
    Sqlite = 1,
};

// The chain a wallet file belongs to, as far as the file tells.
enum class WalletNetwork : std::uint8_t {
    Mainnet = 0,
    Testnet = 1,
    Testnet4 = 2,
    Signet = 3,
    Regtest = 4,
    Unknown = 5,
};

// A legacy "key" record.
struct KeyRecord {
    Bytes public_key;                // 33 or 65 bytes
    kesto::SecureBytes private_key;  // DER form, as stored

    friend bool operator==(const KeyRecord&, const KeyRecord&) = default;
};

// A legacy "ckey" record.
struct CryptedKeyRecord {
    Bytes public_key;
    Bytes encrypted_secret;

    friend bool operator==(const CryptedKeyRecord&, const CryptedKeyRecord&) = default;
};

// An "mkey" record: the wallet's master key, encrypted with the passphrase.
struct MasterKeyRecord {
    Bytes encrypted_key;
    Bytes salt;
    std::uint32_t derivation_method = 0;
    std::uint32_t iterations = 0;

    friend bool operator==(const MasterKeyRecord&, const MasterKeyRecord&) = default;
};

// A "walletdescriptor" record.
struct DescriptorRecord {
    std::string descriptor;  // the text as stored, with its checksum
    DescriptorId id{};
    std::uint64_t creation_time = 0;
    std::int32_t next_index = 0;
    std::int32_t range_start = 0;
    std::int32_t range_end = 0;

    friend bool operator==(const DescriptorRecord&, const DescriptorRecord&) = default;
};

// A "walletdescriptorkey" record.
struct DescriptorKeyRecord {
    DescriptorId descriptor_id{};
    Bytes public_key;
    kesto::SecureBytes private_key;  // DER form, as stored

    friend bool operator==(const DescriptorKeyRecord&, const DescriptorKeyRecord&) = default;
};

// A "walletdescriptorckey" record.
struct DescriptorCryptedKeyRecord {
    DescriptorId descriptor_id{};
    Bytes public_key;
    Bytes encrypted_secret;

    friend bool operator==(const DescriptorCryptedKeyRecord&,
                           const DescriptorCryptedKeyRecord&) = default;
};

// A wallet file as `load` parsed it.  Lists keep the order in which the records arrived;
// maps are ordered by the bytes of their keys.  The private keys are wiped when it is dropped.
struct WalletFile {
    std::optional<std::uint64_t> flags;
    std::vector<KeyRecord> keys;
    std::vector<CryptedKeyRecord> crypted_keys;
    std::vector<MasterKeyRecord> master_keys;
    std::vector<DescriptorRecord> descriptors;
    std::vector<DescriptorKeyRecord> descriptor_keys;
    std::vector<DescriptorCryptedKeyRecord> descriptor_crypted_keys;
    std::optional<std::uint32_t> version;
    std::optional<std::uint32_t> minversion;
    std::map<std::string, std::string> names;           // address text -> label
    std::map<std::string, std::string> purposes;        // address text -> purpose
    std::map<Bytes, std::string, BytesLess> key_paths;  // public key -> HD key path, "m/0'/1'"
    std::uint64_t recognised = 0;                       // records of a recognised type
    // "cscript" records other than a key's nested SegWit program: multisig and the like.
    std::uint64_t script_count = 0;
    std::optional<SeedId> hd_seed_id;
    StorageFormat storage = StorageFormat::BerkeleyDb;
    WalletNetwork network = WalletNetwork::Unknown;

    friend bool operator==(const WalletFile&, const WalletFile&) = default;
};

}  // namespace walletdat
