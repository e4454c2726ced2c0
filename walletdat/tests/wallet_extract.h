#pragma once

// Opens a loaded wallet file the way the wallet core does: unlock, key secrets, one ring per
// descriptor, publicize and privatize, then the scan keys.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "descriptor/convert.h"
#include "descriptor/scan.h"
#include "key_fixtures.h"
#include "keys/crypto.h"
#include "keys/unlock.h"
#include "summary/summary.h"

namespace walletdat::testing {

inline Secret must(error::Result<Secret> secret) {
    if (!secret) throw std::runtime_error(secret.error().display());
    return std::move(*secret);
}

inline Extracted extract(const WalletFile& wallet, std::optional<std::string_view> passphrase) {
    Extracted extracted;
    extracted.info = build_info(wallet);
    std::optional<MasterKey> master;
    if (extracted.info.encrypted && passphrase) {
        auto unlocked = unlock(wallet, text_bytes(*passphrase));
        if (!unlocked) throw std::runtime_error(unlocked.error().display());
        master = *unlocked;
    }
    const auto add_key = [&](const Bytes& public_key, Secret secret) {
        ExtractedKey key;
        key.public_key = public_key;
        const auto path = wallet.key_paths.find(public_key);
        if (path != wallet.key_paths.end()) key.hd_key_path = path->second;
        key.secret = secret;
        key.compressed = public_key.size() == 33;
        key.hd_seed = wallet.hd_seed_id && crypto::hash160(public_key) == *wallet.hd_seed_id;
        extracted.keys.push_back(std::move(key));
    };
    for (const auto& record : wallet.keys)
        add_key(record.public_key, must(plain_secret(record.private_key, record.public_key)));
    for (const auto& record : wallet.crypted_keys)
        add_key(record.public_key,
                must(crypted_secret(master, record.encrypted_secret, record.public_key)));

    std::map<DescriptorId, descriptor::KeyRing> rings;
    for (const auto& record : wallet.descriptor_keys)
        rings[record.descriptor_id].insert(
            record.public_key, must(plain_secret(record.private_key, record.public_key)));
    for (const auto& record : wallet.descriptor_crypted_keys)
        rings[record.descriptor_id].insert(
            record.public_key,
            must(crypted_secret(master, record.encrypted_secret, record.public_key)));

    const WalletNetwork network = extracted.info.network == WalletNetwork::Unknown
                                      ? WalletNetwork::Mainnet
                                      : extracted.info.network;
    for (const auto& record : wallet.descriptors) {
        ExtractedDescriptor prepared;
        prepared.public_text = descriptor::publicize(record.descriptor);
        auto privatized = descriptor::privatize(prepared.public_text, rings[record.id], network);
        prepared.extended_keys = std::move(privatized.extended_keys);
        prepared.plain_keys = std::move(privatized.plain_keys);
        prepared.private_text = std::move(privatized.text);
        prepared.creation_time = record.creation_time;
        prepared.next_index = record.next_index;
        prepared.range_start = record.range_start;
        prepared.range_end = record.range_end;
        extracted.descriptors.push_back(std::move(prepared));
    }
    return extracted;
}

}  // namespace walletdat::testing
