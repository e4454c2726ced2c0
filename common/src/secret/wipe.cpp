/*
 * Hands the zeroing and the comparison of secrets to OpenSSL, with empty sizes settled before the
 * library is called.
 */
#include "common/secret/wipe.h"

#include <openssl/crypto.h>

namespace kesto {

void wipe(void* data, std::size_t size) noexcept {
    if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

bool equal_in_constant_time(const void* a, const void* b, std::size_t size) noexcept {
    return size == 0 || CRYPTO_memcmp(a, b, size) == 0;
}

}  // namespace kesto
