#include "secret/wipe.h"

#include <openssl/crypto.h>

namespace kesto {

void wipe(void* data, std::size_t size) noexcept {
    if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

}  // namespace kesto
