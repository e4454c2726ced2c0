#pragma once

// Helpers for the key, descriptor and address tests: hex, vector files, and the encryption
// a wallet applies to its keys (the reverse of what the reader does).

#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "crypto/hash.h"
#include "encoding/hex.h"
#include "keys/secret.h"

namespace walletdat::testing {

inline std::vector<std::uint8_t> unhex(std::string_view text) {
    auto bytes = kesto::hex_decode(text);
    if (!bytes) throw std::invalid_argument("bad hex in a test: " + std::string(text));
    return *bytes;
}

inline Secret secret_from_hex(std::string_view text) {
    const auto bytes = unhex(text);
    if (bytes.size() != 32) throw std::invalid_argument("a secret is 32 bytes");
    return Secret(std::span<const std::uint8_t, 32>(bytes.data(), 32));
}

inline nlohmann::json read_vectors(const std::string& name) {
    std::ifstream in(std::string(KESTO_TEST_DATA_DIR) + "/" + name);
    if (!in) throw std::runtime_error("missing test data " + name);
    return nlohmann::json::parse(in);
}

inline std::filesystem::path shared_wallets() {
    return std::filesystem::path(KESTO_SHARED_DIR) / "fixtures" / "wallets";
}

// AES-256-CBC with PKCS#7 padding, as wallets encrypt keys.
inline std::vector<std::uint8_t> aes256_cbc_encrypt(ByteView key, ByteView iv, ByteView plain) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    std::vector<std::uint8_t> out(plain.size() + 16);
    int written = 0;
    int tail = 0;
    const bool ok =
        EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) == 1 &&
        EVP_EncryptUpdate(context, out.data(), &written, plain.data(),
                          static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(context, out.data() + written, &tail) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok) throw std::runtime_error("encryption failed");
    out.resize(static_cast<std::size_t>(written + tail));
    return out;
}

// A key record's encrypted secret: IV from SHA-256d of the public key.
inline std::vector<std::uint8_t> encrypt_secret(ByteView master_key, const Secret& secret,
                                                ByteView public_key) {
    const auto iv = kesto::sha256d(public_key);
    return aes256_cbc_encrypt(master_key, ByteView(iv.data(), 16), secret);
}

// A master-key record's encrypted key under a passphrase (derivation method 0).
inline std::vector<std::uint8_t> encrypt_master_key(std::string_view passphrase, ByteView salt,
                                                    std::uint32_t iterations, ByteView master_key) {
    std::vector<std::uint8_t> input(passphrase.begin(), passphrase.end());
    input.insert(input.end(), salt.begin(), salt.end());
    kesto::Hash512 digest = kesto::sha512(input);
    for (std::uint32_t i = 1; i < iterations; ++i) digest = kesto::sha512(digest);
    return aes256_cbc_encrypt(ByteView(digest.data(), 32), ByteView(digest.data() + 32, 16),
                              master_key);
}

inline ByteView text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace walletdat::testing
