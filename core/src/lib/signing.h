#pragma once

#include <cstdint>
#include <span>

#include "common/crypto/hash.h"
#include "common/util/result.h"
#include "lib/key.h"
#include "lib/transaction.h"

namespace dwc {

/* Signs a 32-byte digest with ECDSA over secp256k1.
 *
 * Returns: the strict DER signature with low S (RFC 6979 nonce, no extra data), followed
 *          by the hash-type byte 0x01: 9 to 72 bytes; or "signature error".
 * In:      key / secret: a valid secret scalar; digest: signed as it is, not hashed again.
 * The same key and digest always give the same bytes.
 */
kesto::Result<Bytes> sign_ecdsa(const Key& key, const kesto::Hash256& digest);
kesto::Result<Bytes> sign_ecdsa(std::span<const std::uint8_t, 32> secret,
                                const kesto::Hash256& digest);

}  // namespace dwc
