#include "extract/wallet_keys.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "descriptor/convert.h"
#include "descriptor/key_ring.h"
#include "keys/crypto.h"
#include "keys/unlock.h"

namespace walletdat {
namespace {

using kesto::Failure;

constexpr const char* too_many_scan_keys = "more than 1000000 keys to scan";
static_assert(max_scan_keys == 1'000'000);

ExtractedKey legacy_key(const WalletFile& file, const Bytes& public_key, const Secret& secret) {
    ExtractedKey key;
    key.public_key = public_key;
    if (auto path = file.key_paths.find(public_key); path != file.key_paths.end())
        key.hd_key_path = path->second;
    key.secret = secret;
    key.compressed = public_key.size() == 33;
    if (file.hd_seed_id) key.hd_seed = crypto::hash160(public_key) == *file.hd_seed_id;
    return key;
}

WalletNetwork resolve_network(const WalletInfo& info, const WalletFile& file) {
    if (info.network != WalletNetwork::Unknown) return info.network;
    for (const auto& record : file.descriptors)
        if (record.descriptor.find("tpub") != std::string::npos) return WalletNetwork::Testnet;
    return WalletNetwork::Mainnet;
}

}  // namespace

error::Result<Extracted> extract(const WalletFile& file, std::optional<ByteView> passphrase) {
    Extracted extracted;
    extracted.info = build_info(file);

    const bool encrypted_records =
        !file.crypted_keys.empty() || !file.descriptor_crypted_keys.empty();
    if (encrypted_records && !passphrase) return Failure{error::Error::Encrypted()};
    std::optional<MasterKey> master;
    if (passphrase && (encrypted_records || !file.master_keys.empty())) {
        auto unlocked = unlock(file, *passphrase);
        if (!unlocked) return unlocked.failure();
        master = std::move(*unlocked);
    }

    std::set<Bytes> taken;
    for (const auto& record : file.keys) {
        if (!taken.insert(record.public_key).second) continue;
        auto secret = plain_secret(record.private_key, record.public_key);
        if (!secret) return secret.failure();
        extracted.keys.push_back(legacy_key(file, record.public_key, *secret));
    }
    for (const auto& record : file.crypted_keys) {
        if (!taken.insert(record.public_key).second) continue;
        auto secret = crypted_secret(master, record.encrypted_secret, record.public_key);
        if (!secret) return secret.failure();
        extracted.keys.push_back(legacy_key(file, record.public_key, *secret));
    }

    extracted.network = resolve_network(extracted.info, file);

    // Key records by descriptor, in file order, so that many descriptors cost linear time.
    std::map<DescriptorId, std::vector<const DescriptorKeyRecord*>> plain_by_id;
    for (const auto& record : file.descriptor_keys)
        plain_by_id[record.descriptor_id].push_back(&record);
    std::map<DescriptorId, std::vector<const DescriptorCryptedKeyRecord*>> crypted_by_id;
    for (const auto& record : file.descriptor_crypted_keys)
        crypted_by_id[record.descriptor_id].push_back(&record);

    extracted.descriptors.reserve(file.descriptors.size());
    for (const auto& record : file.descriptors) {
        descriptor::KeyRing ring;
        if (auto found = plain_by_id.find(record.id); found != plain_by_id.end()) {
            for (const auto* key : found->second) {
                auto secret = plain_secret(key->private_key, key->public_key);
                if (!secret) return secret.failure();
                ring.insert(key->public_key, *secret);
            }
        }
        if (auto found = crypted_by_id.find(record.id); found != crypted_by_id.end()) {
            for (const auto* key : found->second) {
                auto secret = crypted_secret(master, key->encrypted_secret, key->public_key);
                if (!secret) return secret.failure();
                ring.insert(key->public_key, *secret);
            }
        }
        ExtractedDescriptor prepared;
        prepared.public_text = descriptor::publicize(record.descriptor);
        if (ring.size() > 0) {
            descriptor::Privatized privatized =
                descriptor::privatize(prepared.public_text, ring, extracted.network);
            prepared.private_text = std::move(privatized.text);
            prepared.extended_keys = std::move(privatized.extended_keys);
            prepared.plain_keys = std::move(privatized.plain_keys);
        }
        prepared.creation_time = record.creation_time;
        prepared.next_index = record.next_index;
        prepared.range_start = record.range_start;
        prepared.range_end = record.range_end;
        extracted.descriptors.push_back(std::move(prepared));
    }
    return extracted;
}

error::Result<WalletKeys> wallet_keys(const WalletFile& file, std::optional<ByteView> passphrase,
                                      std::uint32_t gap) {
    auto extracted = extract(file, passphrase);
    if (!extracted) return extracted.failure();
    // Counted before any key is derived: a small file of many wide descriptors would otherwise
    // derive for hours and fill the memory.
    if (extracted->scan_key_count(gap) > max_scan_keys)
        return Failure{error::Error::Unsupported(too_many_scan_keys)};
    ScanKeys scan = extracted->keys_for_scan(gap);
    WalletKeys keys;
    keys.network = extracted->network;
    keys.keys = std::move(scan.keys);
    keys.skipped.reserve(scan.skipped.size());
    for (ScanSkip& skip : scan.skipped)
        keys.skipped.push_back(
            {extracted->descriptors[skip.descriptor].public_text, std::move(skip.reason)});
    keys.info = std::move(extracted->info);
    return keys;
}

}  // namespace walletdat
