/*
 * Reads a wallet file through the reader, either to summarise it or to open a session on its keys.
 * Opening decrypts the keys, rebuilds each one's destination and compares its address with the
 * reader's; keys that don't match are listed as skipped. Accepted keys go into the session table
 * while their addresses go to the caller, linked by index. The session enters the store as the
 * last step, so a failed open leaves none behind.
 */
#include "session/open.h"

#include <string_view>
#include <unordered_set>
#include <utility>

#include "common/crypto/hash.h"
#include "lib/destination.h"
#include "lib/key.h"
#include "session/networks.h"

namespace dwc::session {
namespace {

namespace wd = walletdat;

std::string format_of(const wd::WalletInfo& info) {
    return info.descriptor_wallet ? "descriptor" : "legacy";
}

WalletError reader_failure(const wd::error::Error& error) {
    return WalletError::from(error);
}

// Both casts only borrow: the view is valid while the text it came from lives.
wd::ByteView bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Lets script bytes serve as string_view keys in the duplicate look-up.
std::string_view text_of(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Loads the file and decrypts everything it holds; the file is dropped (wiped) on return,
// whatever the outcome.
kesto::Result<wd::WalletKeys, WalletError> load_keys(const WalletFileReader& reader,
                                                     std::string_view path,
                                                     std::optional<std::string_view> passphrase,
                                                     std::uint32_t gap, const OpenLimits& limits) {
    auto loaded = reader.load(path, limits.stop);
    if (!loaded) return kesto::Failure{reader_failure(loaded.error())};
    // Keeps "no passphrase" apart from an empty one, which reaches the reader as a present view of
    // zero bytes.
    std::optional<wd::ByteView> passphrase_bytes;
    if (passphrase) passphrase_bytes = bytes_of(*passphrase);
    // The stop token is passed to both reader calls, so a cancel can reach the loading as well as
    // the key derivation.
    auto keys =
        reader.wallet_keys(*loaded, passphrase_bytes, gap, {limits.stop, limits.max_addresses});
    if (!keys) return kesto::Failure{reader_failure(keys.error())};
    return std::move(*keys);
}

WalletError key_failure(std::string message) {
    return {std::move(message), "other"};
}

}  // namespace

// Takes no passphrase and never asks for the keys, so an encrypted file can be summarised while
// locked.
kesto::Result<WalletFileSummary, WalletError> inspect(const WalletFileReader& reader,
                                                      std::string_view path, wd::StopToken stop) {
    auto loaded = reader.load(path, stop);
    if (!loaded) return kesto::Failure{reader_failure(loaded.error())};
    const wd::WalletInfo info = reader.build_info(*loaded);
    WalletFileSummary summary;
    summary.format = format_of(info);
    summary.storage = info.storage == wd::StorageFormat::Sqlite ? "sqlite" : "berkeleyDb";
    summary.encrypted = info.encrypted;
    summary.key_count = info.key_count;
    summary.descriptor_count = info.descriptors.size();
    // The network stays unset when the file doesn't tell it.
    if (auto name = network_name(info.network)) summary.network = std::string(*name);
    return summary;
}

kesto::Result<OpenedSession, WalletError> open(const WalletFileReader& reader, SessionStore& store,
                                               std::string_view path,
                                               std::optional<std::string_view> passphrase,
                                               std::uint32_t gap, const OpenLimits& limits) {
    // Comes before all the failure returns and the insert, so no session is stored ahead of this
    // call.
    store.start_reaper();

    auto wallet = load_keys(reader, path, passphrase, gap, limits);
    if (!wallet) return wallet.failure();
    const wd::WalletNetwork network = wallet->network;
    // `versions` writes the addresses the user sees, `check` the ones compared with the reader's.
    // A mainnet key is compared in its "bc" form and shown in its "ltc" form.
    const Versions versions = versions_for(network);
    const Versions check = check_versions_for(network);

    OpenedSession opened;
    for (wd::SkippedDescriptor& skip : wallet->skipped)
        opened.skipped.push_back({std::move(skip.public_text), std::move(skip.reason)});

    SessionKeys table;
    table.reserve(wallet->keys.size());
    opened.addresses.reserve(wallet->keys.size());
    // The output scripts taken so far, as views of the addresses' own: a vector's bytes stay
    // where they are when the vector is moved, so no script is copied for the look-up.
    std::unordered_set<std::string_view> scripts;
    scripts.reserve(wallet->keys.size());
    // A legacy key comes as one scan key per kind, one after the other: its hash is made once.
    const wd::PublicKeyBytes* hashed = nullptr;
    // Valid only for the key `hashed` points to. That pointer leads into wallet->keys, which must
    // not change during the loop. Keys in the order A, A, A, B cost two hashes.
    kesto::Hash160 hash{};
    for (const wd::ScanKey& scan_key : wallet->keys) {
        // Checked once per key, so a long list stops soon after a cancel; the keys gathered so far
        // are dropped with the local table.
        if (limits.stop.stop_requested())
            return kesto::Failure{reader_failure(wd::error::Error::Cancelled())};
        auto key = Key::from_bytes(scan_key.secret);
        if (!key) return kesto::Failure{key_failure(key.error())};
        // Converts by number, so the reader's kinds and AddressKind must keep equal values for
        // equal kinds.
        const auto kind = static_cast<AddressKind>(static_cast<std::uint8_t>(scan_key.kind));
        if (hashed == nullptr || *hashed != scan_key.public_key) {
            hash = kesto::hash160(scan_key.public_key);
            hashed = &scan_key.public_key;
        }
        // The reader made the public key from the secret (or checked it against it).
        auto destination = public_key_destination(scan_key.public_key, hash, kind);
        if (!destination) return kesto::Failure{key_failure(destination.error())};

        const std::optional<std::string> reader_address = reader.address(scan_key, network);
        // Success without a destination isn't an error: the entry is reported under the reader's
        // address, or an empty text if there is none, and the loop goes on.
        if (!destination->has_value()) {
            opened.skipped.push_back(
                {reader_address.value_or(""), std::string(unreproduced_address)});
            continue;
        }
        const Destination& own = **destination;
        // The key must give the very address the file's own derivation gave.
        if (!reader_address || *reader_address != own.address(check)) {
            opened.skipped.push_back({own.address(versions), std::string(unreproduced_address)});
            continue;
        }
        std::vector<std::uint8_t> script = own.pk_script();
        // Two scan keys can lead to the same script; the first one wins and later ones are dropped
        // without being listed as skipped. A failed insert stores no view, so the discarded script
        // leaves nothing dangling.
        if (!scripts.insert(text_of(script)).second) continue;
        // table.size() is read before the push below, so it is the index this key is about to get:
        // 0 for the first accepted key. Skipped and duplicate keys add to neither list, which
        // keeps the two in step; swapping the pushes would shift every index by one.
        opened.addresses.push_back(
            {own.address(versions), std::move(script), kind, table.size(), scan_key.change});
        table.push_back({scan_key.compressed, key->secret(), kind});
    }

    opened.format = format_of(wallet->info);
    opened.encrypted = wallet->info.encrypted;
    opened.network = std::string(*network_name(network));
    // Counts the accepted keys, not all those in the file, and must be read before the table is
    // moved into the session.
    opened.key_count = table.size();
    opened.script_count = wallet->info.script_count;

    std::optional<std::string> id = new_session_id();
    if (!id) return kesto::Failure{key_failure("the system's random source could not be read")};
    // Copied here because the original is moved into the session below.
    opened.id = *id;

    Session session;
    session.id = std::move(*id);
    session.keys = std::move(table);
    session.versions = versions;
    // The age starts now, after the slow loading and derivation, so that time doesn't count
    // against the session.
    session.last_use = store.clock().now();
    store.lock().insert(std::move(session));
    return opened;
}

}  // namespace dwc::session
