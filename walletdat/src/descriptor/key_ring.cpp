#include "descriptor/key_ring.h"

#include <algorithm>

namespace walletdat::descriptor {

std::size_t KeyRing::Hash::operator()(ByteView key) const noexcept {
    // FNV-1a over the whole key; public keys are not chosen by an attacker of this map.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : key) hash = (hash ^ byte) * 0x100000001b3ULL;
    return static_cast<std::size_t>(hash);
}

bool KeyRing::Equal::operator()(ByteView a, ByteView b) const noexcept {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void KeyRing::insert(PublicKeyBytes public_key, const Secret& secret) {
    const auto found = entries_.find(ByteView(public_key));
    if (found != entries_.end()) {
        found->second = secret;  // copies over the old bytes
        return;
    }
    entries_.emplace(std::move(public_key), secret);
}

const Secret* KeyRing::get(ByteView public_key) const {
    const auto found = entries_.find(public_key);
    return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace walletdat::descriptor
