#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>

#include "common/secret/wipe.h"
#include "keys/secret.h"

namespace walletdat::descriptor {

// The secrets a wallet file holds for one descriptor, by exact public-key bytes (so the
// compressed and uncompressed forms of one key are different entries).  Replaced and
// dropped secrets are wiped.
class KeyRing {
  public:
    KeyRing() = default;

    // Stores the secret under the key; a secret already held for it is overwritten.
    void insert(PublicKeyBytes public_key, const Secret& secret);
    // Returns: the secret stored under exactly these bytes, or null.
    const Secret* get(ByteView public_key) const;
    std::size_t size() const noexcept { return entries_.size(); }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(ByteView key) const noexcept;
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(ByteView a, ByteView b) const noexcept;
    };
    // Its nodes hold the secrets, so they come from the secret heap.
    std::unordered_map<PublicKeyBytes, Secret, Hash, Equal,
                       kesto::WipingAllocator<std::pair<const PublicKeyBytes, Secret>>>
        entries_;
};

}  // namespace walletdat::descriptor
