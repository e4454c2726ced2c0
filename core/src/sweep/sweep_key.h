#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "common/crypto/hash.h"
#include "common/script/address_kind.h"
#include "common/secret/secure_bytes.h"
#include "common/util/result.h"
#include "lib/destination.h"
#include "lib/key.h"

namespace dwc {

using kesto::AddressKind;
inline constexpr AddressKind all_address_kinds[] = {AddressKind::P2pkh, AddressKind::P2shP2wpkh,
                                                    AddressKind::P2wpkh, AddressKind::P2tr};

// "p2pkh", "p2shP2wpkh", "p2wpkh" or "p2tr".
std::string_view address_kind_text(AddressKind kind);

// The addresses of one key, in kind order; only p2pkh exists for an uncompressed key.
struct KeyAddresses {
    Destination p2pkh;
    std::optional<Destination> p2sh_p2wpkh;
    std::optional<Destination> p2wpkh;
    std::optional<Destination> p2tr;

    // The present kinds with their destinations, in kind order.
    std::vector<std::pair<AddressKind, Destination>> all() const;
    // The first kind whose output script is exactly `script`, or nothing.
    std::optional<AddressKind> spend_of(std::span<const std::uint8_t> script) const;
};

// An imported private key with the form of its public key.  The secret is zeroed when the
// SweepKey goes away.
struct SweepKey {
    Key key;
    bool compressed = true;

    // 33 bytes when compressed, else 65.
    std::vector<std::uint8_t> public_key() const;
    /* The destination of one kind.
     *
     * Returns: the destination, nothing when the key has no address of the kind (every kind
     *          but p2pkh of an uncompressed key), or the Taproot output key's failure.
     */
    kesto::Result<std::optional<Destination>> destination(AddressKind kind) const;
    // Returns: all four in kind order, or the first failure of destination().
    kesto::Result<KeyAddresses> addresses() const;
};

// Keys held together (a request's, a session's sweep), on the secret heap.
using SweepKeys = kesto::SecretVector<SweepKey>;

/* The destination of one kind of a public key, as SweepKey::destination gives it for the key
 * whose public key it is.
 *
 * Returns: the destination, nothing for every kind but p2pkh of a key that is not of 33
 *          bytes, or the Taproot output key's failure.
 * In:      public_key: a valid SEC 1 encoding, 33 or 65 bytes.
 */
kesto::Result<std::optional<Destination>> public_key_destination(
    std::span<const std::uint8_t> public_key, AddressKind kind);
// The same for a public key whose hash160 the caller has made already.
kesto::Result<std::optional<Destination>> public_key_destination(
    std::span<const std::uint8_t> public_key, const kesto::Hash160& hash, AddressKind kind);

namespace sweep {

// Returns: the addresses of every key in list order, or the failure of the first key whose
//          addresses fail (later keys are not looked at).
kesto::Result<std::vector<KeyAddresses>> collect_key_addresses(std::span<const SweepKey> keys);

}  // namespace sweep
}  // namespace dwc
