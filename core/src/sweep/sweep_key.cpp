/*
 * Derives the destinations of an imported key and finds which of them an output script pays. Calls
 * that start from a private key and calls that start from a public key both end in destination_of,
 * so the two ways can't drift apart. A kind that the key lacks travels as an empty optional inside
 * a successful result, while a failure comes only from making the Taproot output key. KeyAddresses
 * holds the finished destinations, and spend_of compares a script with them.
 */
#include "sweep/sweep_key.h"

#include <algorithm>
#include <array>

#include "common/crypto/hash.h"
#include "common/script/p2wpkh.h"
#include "sweep/taproot.h"

namespace dwc {

std::string_view address_kind_text(AddressKind kind) {
    switch (kind) {
        case AddressKind::P2pkh:
            return "p2pkh";
        case AddressKind::P2shP2wpkh:
            return "p2shP2wpkh";
        case AddressKind::P2wpkh:
            return "p2wpkh";
        case AddressKind::P2tr:
            return "p2tr";
    }
    return "p2pkh";
}

std::vector<std::pair<AddressKind, Destination>> KeyAddresses::all() const {
    std::vector<std::pair<AddressKind, Destination>> out;
    out.emplace_back(AddressKind::P2pkh, p2pkh);
    if (p2sh_p2wpkh) out.emplace_back(AddressKind::P2shP2wpkh, *p2sh_p2wpkh);
    if (p2wpkh) out.emplace_back(AddressKind::P2wpkh, *p2wpkh);
    if (p2tr) out.emplace_back(AddressKind::P2tr, *p2tr);
    return out;
}

std::optional<AddressKind> KeyAddresses::spend_of(std::span<const std::uint8_t> script) const {
    const auto pays = [&](const Destination& destination) {
        const auto own = destination.pk_script();
        // The four-iterator form compares the lengths too, so a script that merely begins with one
        // of the key's own scripts doesn't match.
        return std::equal(own.begin(), own.end(), script.begin(), script.end());
    };
    if (pays(p2pkh)) return AddressKind::P2pkh;
    if (p2sh_p2wpkh && pays(*p2sh_p2wpkh)) return AddressKind::P2shP2wpkh;
    if (p2wpkh && pays(*p2wpkh)) return AddressKind::P2wpkh;
    if (p2tr && pays(*p2tr)) return AddressKind::P2tr;
    return std::nullopt;
}

// The form matters beyond its length: hash160 is taken over these exact bytes, so the compressed
// and uncompressed forms of one key have different p2pkh addresses.
std::vector<std::uint8_t> SweepKey::public_key() const {
    if (compressed) {
        const auto point = key.public_key();
        return {point.begin(), point.end()};
    }
    const auto point = key.public_key_uncompressed();
    return {point.begin(), point.end()};
}

namespace {

// The destination of a kind, from the public key and its hash160.
kesto::Result<std::optional<Destination>> destination_of(std::span<const std::uint8_t> public_key,
                                                         AddressKind kind,
                                                         const kesto::Hash160& hash) {
    // Keeps a 65-byte key away from the P2tr case, whose copy would write 64 bytes into a 32-byte
    // array. The answer is an empty success, so addresses() goes on to the next kind.
    if (kind != AddressKind::P2pkh && public_key.size() != 33) return std::optional<Destination>();
    switch (kind) {
        case AddressKind::P2pkh:
            return std::optional(Destination::make(Destination::p2pkh, hash).value());
        case AddressKind::P2wpkh:
            return std::optional(Destination::make(Destination::p2wpkh, hash).value());
        case AddressKind::P2shP2wpkh:
            return std::optional(
                Destination::make(Destination::p2sh, kesto::hash160(kesto::p2wpkh_script(hash)))
                    .value());
        case AddressKind::P2tr: {
            // The internal key is X(k*G), the compressed key without its parity byte.
            sweep::XOnlyKey internal;
            std::copy(public_key.begin() + 1, public_key.end(), internal.begin());
            const auto output = sweep::taproot_output_key(internal);
            if (!output) return output.failure();
            return std::optional(Destination::make(Destination::p2tr, *output).value());
        }
    }
    return std::optional<Destination>();
}

}  // namespace

kesto::Result<std::optional<Destination>> public_key_destination(
    std::span<const std::uint8_t> public_key, AddressKind kind) {
    return destination_of(public_key, kind, kesto::hash160(public_key));
}

// The hash must be the hash160 of this same public key; nothing here compares them, and the P2tr
// case doesn't use the hash.
kesto::Result<std::optional<Destination>> public_key_destination(
    std::span<const std::uint8_t> public_key, const kesto::Hash160& hash, AddressKind kind) {
    return destination_of(public_key, kind, hash);
}

kesto::Result<std::optional<Destination>> SweepKey::destination(AddressKind kind) const {
    return public_key_destination(public_key(), kind);
}

kesto::Result<KeyAddresses> SweepKey::addresses() const {
    const std::vector<std::uint8_t> point = public_key();
    const kesto::Hash160 hash = kesto::hash160(point);
    std::array<std::optional<Destination>, 4> found;
    for (const AddressKind kind : all_address_kinds) {
        auto destination = destination_of(point, kind, hash);
        if (!destination) return destination.failure();
        // The enumerator's value picks the slot, so the values must run from 0 to 3 in the field
        // order of KeyAddresses, which is filled by position below.
        found[static_cast<std::size_t>(kind)] = std::move(*destination);
    }
    // Slot 0 can be dereferenced unchecked because the p2pkh case gives a destination for either
    // key length.
    return KeyAddresses{*std::move(found[0]), std::move(found[1]), std::move(found[2]),
                        std::move(found[3])};
}

namespace sweep {

// Entry i belongs to keys[i], so an index into the key list fits this list as well.
kesto::Result<std::vector<KeyAddresses>> collect_key_addresses(std::span<const SweepKey> keys) {
    std::vector<KeyAddresses> out;
    out.reserve(keys.size());
    for (const SweepKey& key : keys) {
        auto addresses = key.addresses();
        if (!addresses) return addresses.failure();
        out.push_back(std::move(*addresses));
    }
    return out;
}

}  // namespace sweep
}  // namespace dwc
