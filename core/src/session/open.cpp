#include "session/open.h"

#include <map>
#include <set>
#include <utility>

#include "keys/crypto.h"
#include "lib/destination.h"
#include "lib/key.h"
#include "session/networks.h"

namespace dwc::session {
namespace {

namespace wd = walletdat;

std::string format_of(const wd::WalletInfo& info) {
    return info.descriptor_wallet ? "descriptor" : "legacy";
}

WalletError reader_failure(const wd::error::Error& error) { return WalletError::from(error); }

wd::ByteView bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void extract_legacy_key(std::vector<wd::ExtractedKey>& keys, const wd::WalletFile& file,
                        const std::optional<wd::SeedId>& hd_seed_id, const wd::Bytes& public_key,
                        const wd::Secret& secret) {
    wd::ExtractedKey key;
    key.public_key = public_key;
    if (auto path = file.key_paths.find(public_key); path != file.key_paths.end())
        key.hd_key_path = path->second;
    key.secret = secret;
    key.compressed = public_key.size() == 33;
    if (hd_seed_id) {
        const auto id = wd::crypto::hash160(public_key);
        key.hd_seed = std::equal(id.begin(), id.end(), hd_seed_id->begin(), hd_seed_id->end());
    }
    keys.push_back(std::move(key));
}

// A file without a recorded network is taken for testnet when a descriptor speaks of tpub
// keys, else for mainnet.
wd::WalletNetwork resolve_network(const wd::WalletInfo& info, const wd::WalletFile& file) {
    if (info.network != wd::WalletNetwork::Unknown) return info.network;
    for (const auto& record : file.descriptors)
        if (record.descriptor.find("tpub") != std::string::npos) return wd::WalletNetwork::Testnet;
    return wd::WalletNetwork::Mainnet;
}

struct Unlocked {
    wd::Extracted extracted;
    wd::WalletNetwork network = wd::WalletNetwork::Mainnet;
};

// Loads the file and decrypts everything it holds; the file and the master key are dropped
// (wiped) on return, whatever the outcome.
kesto::Result<Unlocked, WalletError> load_and_extract(const WalletFileReader& reader,
                                                      std::string_view path,
                                                      std::optional<std::string_view> passphrase) {
    auto loaded = reader.load(path);
    if (!loaded) return kesto::Failure{reader_failure(loaded.error())};
    const wd::WalletFile& file = *loaded;
    wd::WalletInfo info = reader.build_info(file);

    const bool encrypted_records = !file.crypted_keys.empty() || !file.descriptor_crypted_keys.empty();
    const bool master_records = !file.master_keys.empty();
    std::optional<wd::MasterKey> master;
    if (encrypted_records && !passphrase) return kesto::Failure{reader_failure(wd::error::Error::Encrypted())};
    // A passphrase for a file with master keys is checked even when no key needs it.
    if (passphrase && (encrypted_records || master_records)) {
        auto unlocked = reader.unlock(file, bytes_of(*passphrase));
        if (!unlocked) return kesto::Failure{reader_failure(unlocked.error())};
        master = std::move(*unlocked);
    }

    std::vector<wd::ExtractedKey> keys;
    std::set<wd::Bytes> taken;
    for (const auto& record : file.keys) {
        if (!taken.insert(record.public_key).second) continue;
        auto secret = reader.plain_secret(record.private_key, record.public_key);
        if (!secret) return kesto::Failure{reader_failure(secret.error())};
        extract_legacy_key(keys, file, file.hd_seed_id, record.public_key, *secret);
    }
    for (const auto& record : file.crypted_keys) {
        if (!taken.insert(record.public_key).second) continue;
        auto secret = reader.crypted_secret(master, record.encrypted_secret, record.public_key);
        if (!secret) return kesto::Failure{reader_failure(secret.error())};
        extract_legacy_key(keys, file, file.hd_seed_id, record.public_key, *secret);
    }

    const wd::WalletNetwork network = resolve_network(info, file);

    // Key records by descriptor, in file order, so that many descriptors cost linear time.
    std::map<wd::DescriptorId, std::vector<const wd::DescriptorKeyRecord*>> plain_by_id;
    for (const auto& record : file.descriptor_keys) plain_by_id[record.descriptor_id].push_back(&record);
    std::map<wd::DescriptorId, std::vector<const wd::DescriptorCryptedKeyRecord*>> crypted_by_id;
    for (const auto& record : file.descriptor_crypted_keys)
        crypted_by_id[record.descriptor_id].push_back(&record);

    std::vector<wd::ExtractedDescriptor> descriptors;
    descriptors.reserve(file.descriptors.size());
    for (const auto& record : file.descriptors) {
        wd::descriptor::KeyRing ring;
        if (auto found = plain_by_id.find(record.id); found != plain_by_id.end()) {
            for (const auto* key : found->second) {
                auto secret = reader.plain_secret(key->private_key, key->public_key);
                if (!secret) return kesto::Failure{reader_failure(secret.error())};
                ring.insert(key->public_key, *secret);
            }
        }
        if (auto found = crypted_by_id.find(record.id); found != crypted_by_id.end()) {
            for (const auto* key : found->second) {
                auto secret = reader.crypted_secret(master, key->encrypted_secret, key->public_key);
                if (!secret) return kesto::Failure{reader_failure(secret.error())};
                ring.insert(key->public_key, *secret);
            }
        }
        wd::ExtractedDescriptor extracted;
        extracted.public_text = reader.publicize(record.descriptor);
        if (ring.size() > 0) {
            wd::descriptor::Privatized privatized = reader.privatize(extracted.public_text, ring, network);
            extracted.private_text = std::move(privatized.text);
            extracted.extended_keys = std::move(privatized.extended_keys);
            extracted.plain_keys = std::move(privatized.plain_keys);
        }
        extracted.creation_time = record.creation_time;
        extracted.next_index = record.next_index;
        extracted.range_start = record.range_start;
        extracted.range_end = record.range_end;
        descriptors.push_back(std::move(extracted));
    }

    Unlocked result;
    result.extracted.info = std::move(info);
    result.extracted.keys = std::move(keys);
    result.extracted.descriptors = std::move(descriptors);
    result.network = network;
    return result;
}

WalletError key_failure(std::string message) { return {std::move(message), "other"}; }

}  // namespace

kesto::Result<WalletFileSummary, WalletError> inspect(const WalletFileReader& reader,
                                                      std::string_view path) {
    auto loaded = reader.load(path);
    if (!loaded) return kesto::Failure{reader_failure(loaded.error())};
    const wd::WalletInfo info = reader.build_info(*loaded);
    WalletFileSummary summary;
    summary.format = format_of(info);
    summary.storage = info.storage == wd::StorageFormat::Sqlite ? "sqlite" : "berkeleyDb";
    summary.encrypted = info.encrypted;
    summary.key_count = info.key_count;
    summary.descriptor_count = info.descriptors.size();
    if (auto name = network_name(info.network)) summary.network = std::string(*name);
    return summary;
}

kesto::Result<OpenedSession, WalletError> open(const WalletFileReader& reader, SessionStore& store,
                                               std::string_view path,
                                               std::optional<std::string_view> passphrase,
                                               std::uint32_t gap) {
    store.start_reaper();

    auto unlocked = load_and_extract(reader, path, passphrase);
    if (!unlocked) return unlocked.failure();
    const wd::Extracted& extracted = unlocked->extracted;
    const wd::WalletNetwork network = unlocked->network;
    const Versions versions = versions_for(network);
    const Versions check = check_versions_for(network);

    const wd::ScanKeys scan = reader.keys_for_scan(extracted, gap);

    OpenedSession opened;
    for (const wd::ScanSkip& skip : scan.skipped) {
        std::string descriptor;
        if (skip.descriptor < extracted.descriptors.size())
            descriptor = extracted.descriptors[skip.descriptor].public_text;
        opened.skipped.push_back({std::move(descriptor), skip.reason});
    }

    std::vector<SessionKey> table;
    std::set<std::vector<std::uint8_t>> scripts;
    for (const wd::ScanKey& scan_key : scan.keys) {
        auto key = Key::from_bytes(scan_key.secret);
        if (!key) return kesto::Failure{key_failure(key.error())};
        const SweepKey sweep_key{std::move(*key), scan_key.compressed};
        const auto kind = static_cast<AddressKind>(static_cast<std::uint8_t>(scan_key.kind));
        auto destination = sweep_key.destination(kind);
        if (!destination) return kesto::Failure{key_failure(destination.error())};

        const std::optional<std::string> reader_address = reader.address(scan_key, network);
        if (!destination->has_value()) {
            opened.skipped.push_back({reader_address.value_or(""), std::string(unreproduced_address)});
            continue;
        }
        const Destination& own = **destination;
        // The key must give the very address the file's own derivation gave.
        if (!reader_address || *reader_address != own.address(check)) {
            opened.skipped.push_back({own.address(versions), std::string(unreproduced_address)});
            continue;
        }
        std::vector<std::uint8_t> script = own.pk_script();
        if (!scripts.insert(script).second) continue;
        opened.addresses.push_back(
            {own.address(versions), std::move(script), kind, table.size(), scan_key.change});
        table.push_back({scan_key.compressed, sweep_key.key.secret(), kind});
    }

    opened.format = format_of(extracted.info);
    opened.encrypted = extracted.info.encrypted;
    opened.network = std::string(*network_name(network));
    opened.key_count = table.size();

    std::optional<std::string> id = new_session_id();
    if (!id) return kesto::Failure{key_failure("the system's random source could not be read")};
    opened.id = *id;

    Session session;
    session.id = std::move(*id);
    session.keys = std::move(table);
    session.versions = versions;
    session.last_use = store.clock().now();
    store.lock().insert(std::move(session));
    return opened;
}

}  // namespace dwc::session
