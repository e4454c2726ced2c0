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

inline wd::Bytes public_key_of(const wd::Secret& secret, bool compressed) {
    auto key = Key::from_bytes(secret);
    if (compressed) {
        auto pk = key->public_key();
        return {pk.begin(), pk.end()};
    }
    auto pk = key->public_key_uncompressed();
    return {pk.begin(), pk.end()};
}

// A reader over one contrived file.  Its "stored" private key is the bare secret, its
// "encrypted" secret the secret XOR the master key, and the passphrase "right" unlocks.
class FakeReader final : public WalletFileReader {
public:
    std::optional<wd::error::Error> load_failure;
    wd::WalletFile file;
    wd::WalletInfo info;
    wd::MasterKey master = secret_of(0x5A);
    std::vector<wd::ScanSkip> skips;
    // Scan keys beyond those of the legacy keys (as if derived from descriptors).
    std::vector<wd::ScanKey> derived;
    // The reader's address of a key, by public key and kind, in place of the right one.
    std::map<std::pair<wd::Bytes, wd::AddressKind>, std::optional<std::string>> addresses;

    mutable std::vector<std::string> calls;
    mutable std::optional<std::uint32_t> gap_seen;
    mutable std::size_t ring_sizes = 0;  // keys of all rings handed to privatize

    // Encrypted form of a secret under `master`.
    wd::Bytes encrypt(const wd::Secret& secret) const {
        wd::Bytes out(32);
        for (std::size_t i = 0; i < 32; ++i) out[i] = secret[i] ^ master[i];
        return out;
    }

    void add_plain_key(std::uint8_t byte, bool compressed = true) {
        const wd::Secret s = secret_of(byte);
        file.keys.push_back({public_key_of(s, compressed), kesto::SecureBytes(s.data(), s.data() + 32)});
    }
    void add_crypted_key(std::uint8_t byte, bool compressed = true) {
        const wd::Secret s = secret_of(byte);
        file.crypted_keys.push_back({public_key_of(s, compressed), encrypt(s)});
    }
    void add_master_key() { file.master_keys.push_back({}); }

    wd::error::Result<wd::WalletFile> load(std::string_view) const override {
        calls.push_back("load");
        if (load_failure) return kesto::Failure{*load_failure};
        return file;
    }
    wd::WalletInfo build_info(const wd::WalletFile&) const override {
        calls.push_back("build_info");
        return info;
    }
    wd::error::Result<wd::MasterKey> unlock(const wd::WalletFile& f, wd::ByteView passphrase) const override {
        calls.push_back("unlock");
        if (f.master_keys.empty()) return kesto::Failure{wd::error::Error::Corrupt("encrypted keys but no master key")};
        if (std::string_view(reinterpret_cast<const char*>(passphrase.data()), passphrase.size()) != "right")
            return kesto::Failure{wd::error::Error::WrongPassphrase()};
        return master;
    }
    wd::error::Result<wd::Secret> plain_secret(wd::ByteView private_key, wd::ByteView public_key) const override {
        calls.push_back("plain_secret");
        if (private_key.size() != 32)
            return kesto::Failure{wd::error::Error::Corrupt("private key encoding is malformed")};
        return checked(wd::Secret(private_key.first<32>()), public_key,
                       "a private key does not match its public key");
    }
    wd::error::Result<wd::Secret> crypted_secret(const std::optional<wd::MasterKey>& key,
                                                 wd::ByteView encrypted,
                                                 wd::ByteView public_key) const override {
        calls.push_back("crypted_secret");
        if (!key) return kesto::Failure{wd::error::Error::Encrypted()};
        wd::Secret s;
        for (std::size_t i = 0; i < 32 && i < encrypted.size(); ++i) s[i] = encrypted[i] ^ (*key)[i];
        return checked(s, public_key, "an encrypted key does not decrypt with the wallet's master key");
    }
    std::string publicize(std::string_view text) const override {
        calls.push_back("publicize");
        return "public " + std::string(text);
    }
    wd::descriptor::Privatized privatize(std::string_view public_text,
                                         const wd::descriptor::KeyRing& ring,
                                         wd::WalletNetwork) const override {
        calls.push_back("privatize");
        ring_sizes += ring.size();
        wd::descriptor::Privatized p;
        p.text = kesto::SecureText("private " + std::string(public_text));
        return p;
    }
    wd::ScanKeys keys_for_scan(const wd::Extracted& extracted, std::uint32_t gap) const override {
        calls.push_back("keys_for_scan");
        gap_seen = gap;
        wd::ScanKeys out;
        for (const auto& key : extracted.keys) {
            out.keys.push_back(scan_key(key.secret, key.compressed, wd::AddressKind::P2pkh));
            if (key.compressed) out.keys.push_back(scan_key(key.secret, true, wd::AddressKind::P2wpkh));
        }
        for (const auto& key : derived) out.keys.push_back(key);
        out.skipped = skips;
        return out;
    }
    std::optional<std::string> address(const wd::ScanKey& key, wd::WalletNetwork network) const override {
        calls.push_back("address");
        if (auto it = addresses.find({key.public_key, key.kind}); it != addresses.end()) return it->second;
        auto own = Key::from_bytes(key.secret);
        if (!own) return std::nullopt;
        const SweepKey sweep_key{*own, key.compressed};
        auto d = sweep_key.destination(static_cast<AddressKind>(key.kind));
        if (!d || !d->has_value()) return std::nullopt;
        return (*d)->address(check_versions_for(network));
    }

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

private:
    static wd::error::Result<wd::Secret> checked(const wd::Secret& s, wd::ByteView public_key,
                                                 std::string reason) {
        auto key = Key::from_bytes(s);
        const bool compressed = public_key.size() == 33;
        if (!key || public_key_of(s, compressed) != wd::Bytes(public_key.begin(), public_key.end()))
            return kesto::Failure{wd::error::Error::Corrupt(std::move(reason))};
        return s;
    }
};

}  // namespace dwc::session::testing
