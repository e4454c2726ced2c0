/*
 * Answers the session code's wallet file calls from memory, so that a test needs no file on disk.
 * A test fills the public fields first; load hands out file, wallet_keys turns its records into
 * scan keys, and address works out their text with the project's own key code unless an entry in
 * addresses replaces it. The virtual methods are const, so they log their calls and arguments in
 * mutable fields for the test to read afterwards.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/key.h"
#include "session/networks.h"
#include "session/reader.h"
#include "sweep/sweep_key.h"

namespace dwc::session::testing {

namespace wd = walletdat;

// A secret made of one repeated byte (1 to 255 are all valid keys).
inline wd::Secret secret_of(std::uint8_t byte) {
    wd::Secret s;
    for (std::size_t i = 0; i < 32; ++i) s[i] = byte;
    return s;
}

// Gives 33 bytes when compressed and 65 when not. The secret must be a valid key, because the
// result of from_bytes is used unchecked.
inline wd::Bytes public_key_of(const wd::Secret& secret, bool compressed) {
    auto key = Key::from_bytes(secret);
    if (compressed) {
        auto pk = key->public_key();
        return {pk.begin(), pk.end()};
    }
    auto pk = key->public_key_uncompressed();
    return {pk.begin(), pk.end()};
}

// A reader over one contrived file, whose keys are the secrets stored bare in its plain key
// records: each as P2PKH and, compressed, as P2WPKH, then the `derived` ones.
class FakeReader final : public WalletFileReader {
  public:
    // A failure set here is returned on each call until the test resets it.
    std::optional<wd::error::Error> load_failure;
    std::optional<wd::error::Error> keys_failure;
    wd::WalletFile file;
    wd::WalletInfo info;
    // The network wallet_keys reports, set apart from info.network, which is the one recorded in
    // the file.
    wd::WalletNetwork network = wd::WalletNetwork::Mainnet;
    std::vector<wd::SkippedDescriptor> skips;
    // Scan keys beyond those of the legacy keys (as if derived from descriptors).
    std::vector<wd::ScanKey> derived;
    // The reader's address of a key, by public key and kind, in place of the right one.
    std::map<std::pair<wd::Bytes, wd::AddressKind>, std::optional<std::string>> addresses;

    mutable std::vector<std::string> calls;
    mutable std::optional<std::uint32_t> gap_seen;
    mutable std::optional<std::uint64_t> max_keys_seen;
    mutable std::optional<std::string> passphrase_seen;

    void add_plain_key(std::uint8_t byte, bool compressed = true) {
        const wd::Secret s = secret_of(byte);
        // The record has no compressed flag; wallet_keys tells it again from the length of the
        // public key.
        file.keys.push_back(
            {public_key_of(s, compressed), kesto::SecureBytes(s.data(), s.data() + 32)});
    }

    wd::error::Result<wd::WalletFile> load(std::string_view, wd::StopToken) const override {
        calls.push_back("load");
        if (load_failure) return kesto::Failure{*load_failure};
        return file;
    }
    wd::WalletInfo build_info(const wd::WalletFile&) const override {
        calls.push_back("build_info");
        return info;
    }
    wd::error::Result<wd::WalletKeys> wallet_keys(const wd::WalletFile& loaded,
                                                  std::optional<wd::ByteView> passphrase,
                                                  std::uint32_t gap,
                                                  const wd::KeyOptions& options) const override {
        // The call, gap and key limit are noted before a failure is returned, so they can be read
        // after a failed open too.
        calls.push_back("wallet_keys");
        gap_seen = gap;
        max_keys_seen = options.max_keys;
        // A call without a passphrase leaves the earlier value in place, so a test must reset it
        // between opens.
        if (passphrase) passphrase_seen = std::string(passphrase->begin(), passphrase->end());
        if (keys_failure) return kesto::Failure{*keys_failure};
        wd::WalletKeys out;
        out.info = info;
        out.network = network;
        for (const auto& record : loaded.keys) {
            const wd::Secret secret(
                std::span<const std::uint8_t, 32>(record.private_key.data(), 32));
            const bool compressed = record.public_key.size() == 33;
            // The order fixes the key table: a compressed record followed by an uncompressed one
            // gives P2PKH, P2WPKH, P2PKH at 0, 1 and 2, and derived keys start at 3.
            out.keys.push_back(scan_key(secret, compressed, wd::AddressKind::P2pkh));
            if (compressed) out.keys.push_back(scan_key(secret, true, wd::AddressKind::P2wpkh));
        }
        for (const auto& key : derived) out.keys.push_back(key);
        out.skipped = skips;
        return out;
    }
    std::optional<std::string> address(const wd::ScanKey& key,
                                       wd::WalletNetwork network) const override {
        calls.push_back("address");
        // An entry holding nullopt means the reader has no address for the key, which differs from
        // having no entry.
        if (auto it = addresses.find({key.public_key, key.kind}); it != addresses.end())
            return it->second;
        auto own = Key::from_bytes(key.secret);
        if (!own) return std::nullopt;
        const SweepKey sweep_key{*own, key.compressed};
        // The cast relies on both AddressKind enums giving their kinds the same values.
        auto d = sweep_key.destination(static_cast<AddressKind>(key.kind));
        if (!d || !d->has_value()) return std::nullopt;
        return (*d)->address(check_versions_for(network));
    }

    // Checks no combination, so a test can make an uncompressed P2WPKH key, which has no address.
    static wd::ScanKey scan_key(const wd::Secret& secret, bool compressed, wd::AddressKind kind,
                                bool change = false) {
        wd::ScanKey k;
        k.public_key = public_key_of(secret, compressed);
        k.secret = secret;
        k.compressed = compressed;
        k.change = change;
        k.kind = kind;
        return k;
    }
};

}  // namespace dwc::session::testing
