/*
 * Turns a scanned key into the address text for its kind and network. ScanKey::address picks the
 * network's prefixes first, then hashes the key or derives its Taproot output key, and hands the
 * result to the Base58Check or segwit encoder. Nothing is returned when the network is unknown or
 * the key can't form that kind of address.
 */
#include "address/address.h"

#include <secp256k1.h>
#include <secp256k1_extrakeys.h>

#include <algorithm>

#include "common/crypto/hash.h"
#include "common/crypto/secp256k1_context.h"
#include "common/encoding/base58.h"
#include "common/encoding/bech32.h"
#include "common/script/p2wpkh.h"
#include "keys/crypto.h"
#include "keys/secret.h"
#include "scan/scan.h"

namespace walletdat {
namespace address {

std::string base58check_address(std::uint8_t version, std::span<const std::uint8_t, 20> hash) {
    std::array<std::uint8_t, 21> payload{};
    payload[0] = version;
    std::copy(hash.begin(), hash.end(), payload.begin() + 1);
    return kesto::base58check_encode(payload);
}

std::string segwit_address(std::string_view hrp, std::uint8_t witness_version,
                           std::span<const std::uint8_t> program) {
    return kesto::bech32::segwit_encode(hrp, witness_version, program);
}

std::optional<std::array<std::uint8_t, 32>> tap_tweak(std::span<const std::uint8_t, 32> x) {
    const kesto::Hash256 tweak = kesto::tagged_hash("TapTweak", x);
    // A valid secret is exactly a scalar in 1..n-1; zero is a valid tweak as well.
    const bool zero = std::all_of(tweak.begin(), tweak.end(), [](auto b) { return b == 0; });
    // is_valid_secret rejects zero, hence the separate test; what remains to be refused is a hash
    // at or above the group order n.
    if (!zero && !is_valid_secret(tweak)) return std::nullopt;
    return tweak;
}

}  // namespace address

namespace {

struct NetworkPrefixes {
    std::uint8_t p2pkh;
    std::uint8_t p2sh;
    std::string_view hrp;
};

// Testnet, Testnet4 and Signet share all their prefixes. Regtest differs from them only in the
// segwit prefix, so its Base58 addresses look the same as theirs.
std::optional<NetworkPrefixes> prefixes(WalletNetwork network) {
    switch (network) {
        case WalletNetwork::Mainnet:
            return NetworkPrefixes{0x00, 0x05, "bc"};
        case WalletNetwork::Testnet:
        case WalletNetwork::Testnet4:
        case WalletNetwork::Signet:
            return NetworkPrefixes{0x6F, 0xC4, "tb"};
        case WalletNetwork::Regtest:
            return NetworkPrefixes{0x6F, 0xC4, "bcrt"};
        case WalletNetwork::Unknown:
            break;
    }
    return std::nullopt;
}

// The BIP 341 output key of a key-path-only output for this public key.
std::optional<std::array<std::uint8_t, 32>> taproot_output_key(ByteView public_key) {
    const secp256k1_context* context = kesto::secp256k1_ctx();
    if (!is_valid_public_key(public_key)) return std::nullopt;
    secp256k1_pubkey point;
    secp256k1_xonly_pubkey internal;
    std::array<std::uint8_t, 32> x{};
    // An x-only key drops the parity of y, which isn't needed here, hence the null pointer.
    if (secp256k1_ec_pubkey_parse(context, &point, public_key.data(), public_key.size()) != 1 ||
        secp256k1_xonly_pubkey_from_pubkey(context, &internal, nullptr, &point) != 1 ||
        secp256k1_xonly_pubkey_serialize(context, x.data(), &internal) != 1)
        return std::nullopt;
    const auto tweak = address::tap_tweak(x);
    if (!tweak) return std::nullopt;
    // Adding the tweak gives a full point, so it is made x-only again: the witness program is just
    // the 32 bytes of x.
    secp256k1_pubkey output;
    secp256k1_xonly_pubkey output_xonly;
    std::array<std::uint8_t, 32> output_x{};
    // Fails when the tweaked point is the point at infinity.
    if (secp256k1_xonly_pubkey_tweak_add(context, &output, &internal, tweak->data()) != 1 ||
        secp256k1_xonly_pubkey_from_pubkey(context, &output_xonly, nullptr, &output) != 1 ||
        secp256k1_xonly_pubkey_serialize(context, output_x.data(), &output_xonly) != 1)
        return std::nullopt;
    return output_x;
}

}  // namespace

std::optional<std::string> ScanKey::address(WalletNetwork network) const {
    const auto prefix = prefixes(network);
    if (!prefix) return std::nullopt;
    // A stored hash wins over hashing the public key, so a P2PKH address needs no public key when
    // key_hash is set. Being a lambda, it costs nothing for Taproot, which doesn't call it.
    const auto hash = [this] { return key_hash ? *key_hash : crypto::hash160(public_key); };
    switch (kind) {
        case AddressKind::P2pkh:
            return address::base58check_address(prefix->p2pkh, hash());
        case AddressKind::P2shP2wpkh: {
            // Segwit version 0 takes only compressed keys, which are 33 bytes; a 65-byte key, or a
            // missing one, gives no address even when key_hash is set.
            if (public_key.size() != 33) return std::nullopt;
            // Hashed twice: the key's 20-byte hash goes into the 22-byte witness script, and that
            // script's hash is what the address carries.
            const auto redeem_script = kesto::p2wpkh_script(hash());
            return address::base58check_address(prefix->p2sh, crypto::hash160(redeem_script));
        }
        case AddressKind::P2wpkh:
            if (public_key.size() != 33) return std::nullopt;
            return address::segwit_address(prefix->hrp, 0, hash());
        case AddressKind::P2tr: {
            // Taproot needs the public key itself, so key_hash doesn't help here.
            const auto output_key = taproot_output_key(public_key);
            if (!output_key) return std::nullopt;
            return address::segwit_address(prefix->hrp, 1, *output_key);
        }
    }
    return std::nullopt;
}

}  // namespace walletdat
