#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/secret/secure_bytes.h"

namespace walletdat {

// AES-256-CBC decryption with the PKCS#7 padding checked and removed.
// Returns: the plaintext, or nothing when the ciphertext is empty, not a whole number of
// blocks, or its padding is wrong (the decrypted bytes are wiped then).
std::optional<kesto::SecureBytes> aes256_cbc_decrypt(std::span<const std::uint8_t, 32> key,
                                                     std::span<const std::uint8_t, 16> iv,
                                                     std::span<const std::uint8_t> ciphertext);

}  // namespace walletdat
