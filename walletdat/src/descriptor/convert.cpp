/*
 * Rewrites descriptors between their private and public forms. Both directions pass the body,
 * without its old checksum, through rewrite_tokens with a callback that tries each token as an
 * extended key and then as a plain key; tokens it declines, such as function names, are copied.
 * privatize looks secrets up in the KeyRing by public-key bytes, recomputes the public key from
 * what it finds, and also collects the keys it used.
 */
#include "descriptor/convert.h"

#include <algorithm>

#include "common/encoding/hex.h"
#include "descriptor/checksum.h"
#include "descriptor/tokens.h"

namespace walletdat::descriptor {
namespace {

// Appends "#" and the checksum of the body; nothing when the body has characters the
// checksum does not cover.
void append_checksum(kesto::SecureText& text) {
    // Works on the view and appends to the same SecureText; descriptor_checksum would copy the
    // secret text into a plain std::string.
    const auto checksum = checksum_characters(text.view());
    if (!checksum) return;
    text.push_back('#');
    text.append(std::string_view(checksum->data(), checksum->size()));
}

bool same_bytes(ByteView a, ByteView b) {
    // With both ends given, ranges of different length compare unequal instead of being read past
    // the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The ring's secret for a hex public key token, with the plain key it stands for.
std::optional<PlainKey> plain_key_for(std::string_view token, const KeyRing& ring) {
    const auto bytes = kesto::hex_decode(token);
    if (!bytes) return std::nullopt;
    if (bytes->size() == 33 || bytes->size() == 65) {
        if (!is_valid_public_key(*bytes)) return std::nullopt;
        const Secret* secret = ring.get(*bytes);
        if (secret == nullptr) return std::nullopt;
        const bool compressed = bytes->size() == 33;
        // The ring is trusted to hold matching pairs, but a wrong secret would sign for nothing.
        const auto computed = public_key_bytes(*secret, compressed);
        if (!computed || *computed != *bytes) return std::nullopt;
        return PlainKey{*secret, compressed, *bytes};
    }
    if (bytes->size() == 32) {
        // An x-only key lacks the parity byte, while the ring is indexed by full keys, so both
        // possible prefixes are tried, 0x02 first.
        for (const std::uint8_t parity : {0x02, 0x03}) {
            PublicKeyBytes candidate{parity};
            candidate.insert(candidate.end(), bytes->begin(), bytes->end());
            const Secret* secret = ring.get(candidate);
            if (secret == nullptr) continue;
            auto computed = public_key_bytes(*secret, true);
            // Compares from the second byte on, so only the x coordinate has to match; the key
            // returned carries the parity computed from the secret.
            if (!computed || !std::equal(bytes->begin(), bytes->end(), computed->begin() + 1))
                return std::nullopt;
            return PlainKey{*secret, true, std::move(*computed)};
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view descriptor_body(std::string_view text) {
    // Without a "#", find gives npos and min turns that into the full length. "pk(ab)#xyz" gives
    // "pk(ab)".
    return text.substr(0, std::min(text.find('#'), text.size()));
}

std::string publicize(std::string_view text) {
    kesto::SecureText body;
    body.reserve(text.size());
    const bool replaced = rewrite_tokens(
        descriptor_body(text), body, [](std::string_view token, kesto::SecureText& out) {
            if (const auto xprv = bip32::parse_xprv(token)) {
                out.append(xprv->to_xpub_string());
                return true;
            }
            if (const auto wif = parse_wif(token)) {
                const auto public_key = public_key_bytes(wif->secret, wif->compressed);
                if (!public_key) return false;
                out.append(kesto::hex_encode(*public_key));
                return true;
            }
            return false;
        });
    // Returns the input rather than the body, so a checksum already on it survives.
    if (!replaced) return std::string(text);
    append_checksum(body);
    return std::string(body.view());
}

Privatized privatize(std::string_view public_text, const KeyRing& ring, WalletNetwork network) {
    Privatized result;
    kesto::SecureText body;
    body.reserve(public_text.size() * 2);
    // Used for WIF only; an extended key takes its network from the xpub or tpub it replaces.
    const bool test_network = network != WalletNetwork::Mainnet;
    rewrite_tokens(
        descriptor_body(public_text), body, [&](std::string_view token, kesto::SecureText& out) {
            if (const auto xpub = bip32::parse_xpub(token)) {
                const Secret* secret = ring.get(xpub->public_key);
                if (secret == nullptr) return false;
                // A ring entry whose secret does not produce this public key is passed over, and
                // the token stays public.
                std::array<std::uint8_t, 33> computed{};
                if (!compressed_public_key(*secret, computed) || computed != xpub->public_key)
                    return false;
                bip32::ExtendedPrivKey key;
                std::copy(xpub->chain_code.begin(), xpub->chain_code.end(), key.chain_code.data());
                key.secret = *secret;
                key.parent_fingerprint = xpub->parent_fingerprint;
                key.child_number = xpub->child_number;
                key.depth = xpub->depth;
                key.testnet = xpub->testnet;
                out.append(key.to_base58().view());
                // A key repeated in the text is rewritten each time but collected once.
                const bool known = std::any_of(
                    result.extended_keys.begin(), result.extended_keys.end(),
                    [&](const bip32::ExtendedPrivKey& held) { return held.secret == key.secret; });
                if (!known) result.extended_keys.push_back(std::move(key));
                return true;
            }
            // Already in private form: the token is kept and its key is not collected.
            if (bip32::parse_xprv(token)) return false;
            auto plain = plain_key_for(token, ring);
            if (!plain) return false;
            out.append(encode_wif(plain->secret, plain->compressed, test_network).view());
            // Compared by public-key bytes, so the compressed and uncompressed forms of one secret
            // are collected separately.
            const bool known = std::any_of(
                result.plain_keys.begin(), result.plain_keys.end(), [&](const PlainKey& held) {
                    return same_bytes(held.public_key, plain->public_key);
                });
            if (!known) result.plain_keys.push_back(std::move(*plain));
            return true;
        });
    // Added even when no token was replaced, unlike in publicize.
    append_checksum(body);
    result.text = std::move(body);
    return result;
}

}  // namespace walletdat::descriptor
