#include "keys/aes.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace walletdat {
namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

std::optional<kesto::SecureBytes> aes256_cbc_decrypt(std::span<const std::uint8_t, 32> key,
                                                     std::span<const std::uint8_t, 16> iv,
                                                     std::span<const std::uint8_t> ciphertext) {
    if (ciphertext.empty() || ciphertext.size() % 16 != 0 || ciphertext.size() > INT_MAX)
        return std::nullopt;
    // The context holds the key schedule; freeing it clears that.
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context) return std::nullopt;
    // Padding is checked below by hand: OpenSSL's own check gives no way to wipe on failure.
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
        return std::nullopt;
    kesto::SecureBytes plain(ciphertext.size());
    int written = 0;
    int tail = 0;
    if (EVP_DecryptUpdate(context.get(), plain.data(), &written, ciphertext.data(),
                          static_cast<int>(ciphertext.size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), plain.data() + written, &tail) != 1 ||
        static_cast<std::size_t>(written + tail) != ciphertext.size())
        return std::nullopt;

    const std::uint8_t pad = plain.back();
    bool padding_ok = pad >= 1 && pad <= 16;
    for (std::size_t i = 0; padding_ok && i < pad; ++i)
        padding_ok = plain[plain.size() - 1 - i] == pad;
    if (!padding_ok) return std::nullopt;  // SecureBytes wipes the decrypted copy
    plain.resize(plain.size() - pad);
    return plain;
}

}  // namespace walletdat
