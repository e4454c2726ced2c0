#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/wallet_file.h"

namespace walletdat {

// One descriptor record as the summary shows it: public text and range data.
struct DescriptorInfo {
    std::string public_text;
    std::uint64_t creation_time = 0;
    std::int32_t next_index = 0;
    std::int32_t range_start = 0;
    std::int32_t range_end = 0;
    bool has_keys = false;  // some descriptor key record (plain or encrypted) names its id

    friend bool operator==(const DescriptorInfo&, const DescriptorInfo&) = default;
};

// One address of the address book, with its label and purpose where the file gives them.
struct AddressEntry {
    std::string address;
    std::optional<std::string> label;
    std::optional<std::string> purpose;

    friend bool operator==(const AddressEntry&, const AddressEntry&) = default;
};

// What the wallet core learns of a file before opening it.
struct WalletInfo {
    std::vector<DescriptorInfo> descriptors;  // record order
    std::vector<AddressEntry> address_book;   // ascending byte order of the address
    std::optional<std::string> hd_seed_id;    // 40 lower-case hex digits
    std::optional<std::uint32_t> version;
    std::optional<std::uint32_t> minversion;
    // Distinct public keys of the keys, crypted keys, descriptor keys and descriptor crypted keys.
    std::uint64_t key_count = 0;
    // The scripts of a legacy wallet that are not a key's (multisig and the like), whose coins
    // a sweep of its keys leaves behind.
    std::uint64_t script_count = 0;
    bool descriptor_wallet = false;
    StorageFormat storage = StorageFormat::BerkeleyDb;
    bool encrypted = false;  // a master key, a crypted key or a descriptor crypted key
    WalletNetwork network = WalletNetwork::Unknown;  // the file's, else the address book's vote

    friend bool operator==(const WalletInfo&, const WalletInfo&) = default;
};

// Summarises a loaded file; reads it only and never fails.
WalletInfo build_info(const WalletFile& wallet);

// The network the address book points to, or Unknown when no address votes.
WalletNetwork guess_network(const std::vector<AddressEntry>& address_book);

}  // namespace walletdat
