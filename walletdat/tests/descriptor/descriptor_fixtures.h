#pragma once

#include <string>
#include <vector>

#include "bip32/extended_key.h"
#include "descriptor/convert.h"
#include "key_fixtures.h"
#include "scan/scan.h"

namespace walletdat::testing {

// The root key of the BIP 84 / BIP 86 test mnemonic ("abandon" x 11, "about").
inline bip32::ExtendedPrivKey bip_test_root() {
    return *bip32::parse_xprv(
        "xprv9s21ZrQH143K3GJpoapnV8SFfukcVBSfeCficPSGfubmSFDxo1kuHnLisriDvSnRRuL2Qrg5ggqHKNVpxR86QE"
        "C8w35uxmGoggxtQTPvfUu");
}

inline bip32::ExtendedPrivKey account(std::uint32_t purpose) {
    const std::uint32_t path[] = {purpose + bip32::hardened, bip32::hardened, bip32::hardened};
    return *bip_test_root().derive_path(path);
}

// A descriptor as the wallet core prepares it: public text, then the keys the ring yields.
inline ExtractedDescriptor prepare(std::string_view text, const descriptor::KeyRing& ring,
                                   std::int32_t next_index = 0, std::int32_t range_end = 0,
                                   WalletNetwork network = WalletNetwork::Mainnet) {
    ExtractedDescriptor prepared;
    prepared.public_text = descriptor::publicize(text);
    auto privatized = descriptor::privatize(prepared.public_text, ring, network);
    prepared.extended_keys = std::move(privatized.extended_keys);
    prepared.plain_keys = std::move(privatized.plain_keys);
    prepared.private_text = std::move(privatized.text);
    prepared.next_index = next_index;
    prepared.range_end = range_end;
    return prepared;
}

// A small secret whose point has an odd Y, so that its compressed key begins 03.
inline Secret secret_with_odd_y() {
    for (std::uint8_t k = 1;; ++k) {
        Secret secret;
        secret[31] = k;
        if ((*public_key_bytes(secret, true))[0] == 0x03) return secret;
    }
}

inline descriptor::KeyRing ring_of(const std::vector<Secret>& secrets) {
    descriptor::KeyRing ring;
    for (const Secret& secret : secrets) {
        ring.insert(*public_key_bytes(secret, true), secret);
        ring.insert(*public_key_bytes(secret, false), secret);
    }
    return ring;
}

}  // namespace walletdat::testing
