/*
 * Signs the digest, writes the signature as DER and adds the hash-type byte. The Key overload
 * hands its secret to the span overload, which does the work; a failure in either library call
 * ends with the same message.
 */
#include "lib/signing.h"

#include <secp256k1.h>

#include "common/crypto/secp256k1_context.h"
#include "lib/messages.h"

namespace dwc {
kesto::Result<Bytes> sign_ecdsa(std::span<const std::uint8_t, 32> secret,
                                const kesto::Hash256& digest) {
    const secp256k1_context* context = kesto::secp256k1_ctx();
    secp256k1_ecdsa_signature signature;
    // The default nonce function is RFC 6979 with HMAC-SHA256; signatures come out low-S.
    if (secp256k1_ecdsa_sign(context, &signature, digest.data(), secret.data(),
                             secp256k1_nonce_function_rfc6979, nullptr) != 1)
        return kesto::Failure{message::signature_error};
    // One byte more than the serializer is offered, so adding the hash-type byte needs no new
    // allocation. `length` goes in as the room available and comes back as the bytes used.
    Bytes der(73);
    std::size_t length = 72;
    if (secp256k1_ecdsa_signature_serialize_der(context, der.data(), &length, &signature) != 1)
        return kesto::Failure{message::signature_error};
    der.resize(length);
    der.push_back(0x01);
    return der;
}

kesto::Result<Bytes> sign_ecdsa(const Key& key, const kesto::Hash256& digest) {
    return sign_ecdsa(key.secret().span(), digest);
}

}  // namespace dwc
