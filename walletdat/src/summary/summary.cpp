/*
 * Condenses a loaded wallet into the facts that can be shown without a passphrase. build_info
 * reads the records one kind at a time: descriptors become public text, names and purposes are
 * merged into one address book, and public keys are counted once each. The network comes last,
 * because guess_network takes its votes from the finished address book when the file itself names
 * no chain. Nothing is kept between calls, and the wallet is left unchanged.
 */
#include "summary/summary.h"

#include <algorithm>
#include <set>

#include "common/encoding/hex.h"
#include "descriptor/convert.h"

namespace walletdat {
namespace {

// None is an abstention: an unrecognised address counts for neither side. Regtest stands apart
// from Test because some bech32 prefixes name it outright, while base58 test addresses do not.
enum class Vote { None, Main, Test, Regtest };

// Judges by prefix alone; no checksum is decoded, so a mistyped address still votes.
Vote vote_of(std::string_view address) {
    std::string lower(address);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string_view copy = lower;
    // Taken from the original text, not the lowered copy: bech32 may be written in capitals, but
    // in base58 case matters. A leading 'M' votes Main and a leading 'm' votes Test.
    const char first = address.empty() ? '\0' : address.front();
    if (copy.starts_with("bcrt1") || copy.starts_with("rltc1")) return Vote::Regtest;
    if (copy.starts_with("bc1") || copy.starts_with("ltc1") || copy.starts_with("ltcmweb1"))
        return Vote::Main;
    if (first == '1' || first == '3' || first == 'L' || first == 'M') return Vote::Main;
    if (copy.starts_with("tb1") || copy.starts_with("tltc1") || copy.starts_with("tmweb1"))
        return Vote::Test;
    if (first == '2' || first == 'Q' || first == 'm' || first == 'n') return Vote::Test;
    return Vote::None;
}

}  // namespace

// The majority wins and a tie goes to Mainnet: two main and two test votes give Mainnet, while one
// main and two test votes give Testnet, or Regtest if either of the two was a regtest address.
WalletNetwork guess_network(const std::vector<AddressEntry>& address_book) {
    std::size_t main_votes = 0;
    std::size_t test_votes = 0;
    bool regtest_seen = false;
    for (const AddressEntry& entry : address_book) {
        switch (vote_of(entry.address)) {
            case Vote::Main:
                ++main_votes;
                break;
            case Vote::Regtest:
                regtest_seen = true;
                ++test_votes;
                break;
            case Vote::Test:
                ++test_votes;
                break;
            case Vote::None:
                break;
        }
    }
    // Without this an empty book would pass the next test as 0 >= 0 and be called Mainnet.
    if (main_votes == 0 && test_votes == 0) return WalletNetwork::Unknown;
    if (main_votes >= test_votes) return WalletNetwork::Mainnet;
    return regtest_seen ? WalletNetwork::Regtest : WalletNetwork::Testnet;
}

WalletInfo build_info(const WalletFile& wallet) {
    WalletInfo info;

    // Ordered, not hashed: a file chooses its ids, and ids made to share a hash would make each
    // look-up a walk through all of them.
    std::set<DescriptorId> ids_with_keys;
    for (const auto& key : wallet.descriptor_keys) ids_with_keys.insert(key.descriptor_id);
    for (const auto& key : wallet.descriptor_crypted_keys) ids_with_keys.insert(key.descriptor_id);
    info.descriptors.reserve(wallet.descriptors.size());
    for (const DescriptorRecord& record : wallet.descriptors) {
        // The values are matched to DescriptorInfo by position, and three neighbours share one
        // integer type, so a swapped pair would still compile.
        info.descriptors.push_back({descriptor::publicize(record.descriptor), record.creation_time,
                                    record.next_index, record.range_start, record.range_end,
                                    ids_with_keys.contains(record.id)});
    }

    // Both maps are ordered by the address bytes; merging them keeps that order.
    auto name = wallet.names.begin();
    auto purpose = wallet.purposes.begin();
    while (name != wallet.names.end() || purpose != wallet.purposes.end()) {
        AddressEntry entry;
        // The end checks come before each dereference. At least one flag is true on each pass, so
        // the loop advances. Names {A, C} with purposes {B, C} give A with a label, B with a
        // purpose, and C with both.
        const bool take_name = purpose == wallet.purposes.end() ||
                               (name != wallet.names.end() && name->first <= purpose->first);
        const bool take_purpose = name == wallet.names.end() || (purpose != wallet.purposes.end() &&
                                                                 purpose->first <= name->first);
        if (take_name) {
            entry.address = name->first;
            entry.label = name->second;
            ++name;
        }
        if (take_purpose) {
            entry.address = purpose->first;
            entry.purpose = purpose->second;
            ++purpose;
        }
        info.address_book.push_back(std::move(entry));
    }

    if (wallet.hd_seed_id) info.hd_seed_id = kesto::hex_encode(*wallet.hd_seed_id);
    info.version = wallet.version;
    info.minversion = wallet.minversion;
    // A key stored more than once (plain and encrypted, or under two descriptors) is one key.
    std::set<Bytes, BytesLess> keys;
    for (const auto& key : wallet.keys) keys.insert(key.public_key);
    for (const auto& key : wallet.crypted_keys) keys.insert(key.public_key);
    for (const auto& key : wallet.descriptor_keys) keys.insert(key.public_key);
    for (const auto& key : wallet.descriptor_crypted_keys) keys.insert(key.public_key);
    info.key_count = keys.size();
    info.script_count = wallet.script_count;
    info.descriptor_wallet = !wallet.descriptors.empty();
    info.storage = wallet.storage;
    info.encrypted = !wallet.master_keys.empty() || !wallet.crypted_keys.empty() ||
                     !wallet.descriptor_crypted_keys.empty();
    info.network = wallet.network != WalletNetwork::Unknown ? wallet.network
                                                            : guess_network(info.address_book);
    return info;
}

}  // namespace walletdat
