/*
 * Turns a loaded wallet file and an optional passphrase into the keys to look coins up for.
 * wallet_keys first bounds the work by counting addresses from public data, then calls extract and
 * has its result derive the scan keys. extract unlocks the master key when it is needed, reads the
 * legacy key records, and gathers the private keys of each descriptor id into a ring that
 * completes the descriptor's text. The first Error met ends the work, so a caller gets a whole
 * result or none.
 */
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

using error::Error;

// ByteView is a std::span, which has no comparison of its own, so the sets below need this order.
// It compares contents and not addresses: equal public keys held by two records count as one
// element.
bool byte_less(ByteView a, ByteView b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// The addresses the legacy keys give, read from their public keys and metadata alone: P2PKH,
// and for a compressed key P2SH-P2WPKH and P2WPKH too; none for a key of the MWEB keychain.
std::uint64_t legacy_address_count(const WalletFile& file) {
    // The set holds views into the file's records and copies no key bytes, so the records must
    // stay in place while it lives.
    std::set<ByteView, bool (*)(ByteView, ByteView)> seen(&byte_less);
    std::uint64_t count = 0;
    const auto add = [&](const Bytes& public_key) {
        // A key stored both plain and encrypted is counted once, which matches how extract takes
        // it once.
        if (!seen.insert(ByteView(public_key)).second) return;
        const auto path = file.key_paths.find(public_key);
        // A key without a recorded path can't be told for an MWEB one and is counted.
        if (path != file.key_paths.end() && is_mweb_keychain_path(path->second)) return;
        // Two compressed keys and one uncompressed key give 3 + 3 + 1 = 7.
        count += public_key.size() == 33 ? 3 : 1;
    };
    for (const auto& record : file.keys) add(record.public_key);
    for (const auto& record : file.crypted_keys) add(record.public_key);
    return count;
}

// Joins a secret with what the file records about its public key. The caller has already checked
// that the two belong together; a key without metadata keeps the default path.
ExtractedKey legacy_key(const WalletFile& file, const Bytes& public_key, const Secret& secret) {
    ExtractedKey key;
    key.public_key = public_key;
    if (auto path = file.key_paths.find(public_key); path != file.key_paths.end())
        key.hd_key_path = path->second;
    key.secret = secret;
    key.compressed = public_key.size() == 33;
    // The seed is stored among the ordinary keys and is recognised by the hash of its public key.
    // Without a seed id in the file the field keeps its default.
    if (file.hd_seed_id) key.hd_seed = crypto::hash160(public_key) == *file.hd_seed_id;
    return key;
}

// A network already known from the summary wins before any descriptor is looked at. The last line
// makes sure that Unknown never leaves here.
WalletNetwork resolve_network(const WalletInfo& info, const WalletFile& file) {
    if (info.network != WalletNetwork::Unknown) return info.network;
    for (const auto& record : file.descriptors)
        if (record.descriptor.find("tpub") != std::string::npos) return WalletNetwork::Testnet;
    return WalletNetwork::Mainnet;
}

}  // namespace

error::Result<Extracted> extract(const WalletFile& file, std::optional<ByteView> passphrase,
                                 StopToken stop) {
    Extracted extracted;
    extracted.info = build_info(file);

    // Either kind of encrypted record makes a passphrase necessary, even if the file holds plain
    // keys as well: there is no partial result with only the plain ones.
    const bool encrypted_records =
        !file.crypted_keys.empty() || !file.descriptor_crypted_keys.empty();
    if (encrypted_records && !passphrase) return Failure{error::Error::Encrypted()};
    std::optional<MasterKey> master;
    // A passphrase given for a file with neither encrypted records nor master keys is ignored.
    // Calling unlock there would answer Corrupt for the lack of a master key.
    if (passphrase && (encrypted_records || !file.master_keys.empty())) {
        auto unlocked = unlock(file, *passphrase, stop);
        if (!unlocked) return unlocked.failure();
        master = std::move(*unlocked);
    }

    // Views of the file's own public keys, which outlive the loops.
    std::set<ByteView, bool (*)(ByteView, ByteView)> taken(&byte_less);
    const auto cancelled = [] { return Failure{Error::Cancelled()}; };
    // Plain records must come before encrypted ones: both loops share the set of taken keys, so
    // whichever runs first supplies a key that is stored twice.
    for (const auto& record : file.keys) {
        if (stop.stop_requested()) return cancelled();
        if (!taken.insert(ByteView(record.public_key)).second) continue;
        auto secret = plain_secret(record.private_key, record.public_key);
        if (!secret) return secret.failure();
        extracted.keys.push_back(legacy_key(file, record.public_key, *secret));
    }
    for (const auto& record : file.crypted_keys) {
        if (stop.stop_requested()) return cancelled();
        // The duplicate is dropped before it is decrypted, so a bad encrypted copy of a key
        // already taken does no harm.
        if (!taken.insert(ByteView(record.public_key)).second) continue;
        // The master key is present here: this loop has a record only if encrypted_records was
        // true, and then unlock has succeeded.
        auto secret = crypted_secret(master, record.encrypted_secret, record.public_key);
        if (!secret) return secret.failure();
        extracted.keys.push_back(legacy_key(file, record.public_key, *secret));
    }

    // Settled before the descriptors, since privatize needs the network.
    extracted.network = resolve_network(extracted.info, file);

    // Key records by descriptor, in file order.  Each id's ring is made once, however many
    // descriptor records share the id, so that the work stays linear in the file.
    std::map<DescriptorId, std::vector<const DescriptorKeyRecord*>> plain_by_id;
    for (const auto& record : file.descriptor_keys)
        plain_by_id[record.descriptor_id].push_back(&record);
    std::map<DescriptorId, std::vector<const DescriptorCryptedKeyRecord*>> crypted_by_id;
    for (const auto& record : file.descriptor_crypted_keys)
        crypted_by_id[record.descriptor_id].push_back(&record);
    std::map<DescriptorId, descriptor::KeyRing> rings;
    // Makes the ring of an id on first use and gives a pointer into the map. A std::map doesn't
    // move its elements on insertion, so earlier pointers stay good while rings are added.
    const auto ring_of = [&](const DescriptorId& id) -> error::Result<const descriptor::KeyRing*> {
        if (auto made = rings.find(id); made != rings.end()) return &made->second;
        descriptor::KeyRing ring;
        if (auto found = plain_by_id.find(id); found != plain_by_id.end()) {
            for (const auto* key : found->second) {
                if (stop.stop_requested()) return cancelled();
                auto secret = plain_secret(key->private_key, key->public_key);
                if (!secret) return secret.failure();
                ring.insert(key->public_key, *secret);
            }
        }
        if (auto found = crypted_by_id.find(id); found != crypted_by_id.end()) {
            for (const auto* key : found->second) {
                if (stop.stop_requested()) return cancelled();
                auto secret = crypted_secret(master, key->encrypted_secret, key->public_key);
                if (!secret) return secret.failure();
                ring.insert(key->public_key, *secret);
            }
        }
        // The ring is stored only after both kinds of record were read without failure. An id with
        // no key records gets an empty ring, which is stored too.
        return &rings.emplace(id, std::move(ring)).first->second;
    };

    extracted.descriptors.reserve(file.descriptors.size());
    for (const auto& record : file.descriptors) {
        if (stop.stop_requested()) return cancelled();
        auto found_ring = ring_of(record.id);
        if (!found_ring) return found_ring.failure();
        const descriptor::KeyRing& ring = **found_ring;
        ExtractedDescriptor prepared;
        prepared.public_text = descriptor::publicize(record.descriptor);
        // Without private keys the private text and both key lists keep their defaults, and only
        // the public text describes the descriptor.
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
                                      std::uint32_t gap, const KeyOptions& options) {
    // The caller can lower the bound but not raise it: 500 stays 500, while 5,000,000 or no value
    // gives 1,000,000. A count equal to the bound is still accepted.
    const std::uint64_t most = std::min(options.max_keys.value_or(max_scan_keys), max_scan_keys);
    // The legacy keys are counted before any is decrypted, and all keys before any is
    // derived: a file of many keys or of many wide descriptors would otherwise take minutes
    // and gigabytes only to be refused.
    if (const std::uint64_t legacy = legacy_address_count(file); legacy > most)
        return Failure{Error::TooManyAddresses(legacy)};
    auto extracted = extract(file, passphrase, options.stop);
    if (!extracted) return extracted.failure();
    if (const std::uint64_t count = extracted->scan_key_count(gap); count > most)
        return Failure{Error::TooManyAddresses(count)};
    ScanKeys scan = extracted->keys_for_scan(gap, options.stop);
    // keys_for_scan returns its list with no room for a failure, so the token is asked again here;
    // otherwise a list cut short by a stop could pass for a whole one.
    if (options.stop.stop_requested()) return Failure{Error::Cancelled()};
    WalletKeys keys;
    keys.network = extracted->network;
    keys.keys = std::move(scan.keys);
    keys.skipped.reserve(scan.skipped.size());
    // Each skip names its descriptor by index, so the extracted descriptors must still be in place
    // and in their order here.
    for (ScanSkip& skip : scan.skipped)
        keys.skipped.push_back(
            {extracted->descriptors[skip.descriptor].public_text, std::move(skip.reason)});
    keys.info = std::move(extracted->info);
    return keys;
}

}  // namespace walletdat
