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

#include "common/crypto/hash.h"
#include "common/encoding/hex.h"
#include "extract/wallet_keys.h"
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

// Wallet files written by real node software, copied into the test data.
inline std::filesystem::path real_wallets() {
    return KESTO_WALLETS_DIR;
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

// A plain key record's DER private key, with the secret's leading `32 - secret_length` bytes
// dropped and the sequence length in the 0x81 or 0x82 form.
inline std::vector<std::uint8_t> der_key(const Secret& secret, std::size_t secret_length = 32,
                                         std::uint8_t length_form = 0x81) {
    std::vector<std::uint8_t> body{0x02, 0x01, 0x01, 0x04,
                                   static_cast<std::uint8_t>(secret_length)};
    body.insert(body.end(), secret.data() + (32 - secret_length), secret.data() + 32);
    // Curve parameters and the public key follow in real records; they are never read.
    body.insert(body.end(), {0xa0, 0x07, 0x06, 0x05, 0x2b, 0x81, 0x04, 0x00, 0x0a});
    std::vector<std::uint8_t> der{0x30, length_form};
    if (length_form == 0x82) der.push_back(0x00);
    der.push_back(static_cast<std::uint8_t>(body.size()));
    der.insert(der.end(), body.begin(), body.end());
    return der;
}

inline ByteView text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What extract gives for the file; a refusal throws.
inline Extracted extracted_from(const WalletFile& wallet,
                                std::optional<std::string_view> passphrase) {
    std::optional<ByteView> bytes;
    if (passphrase) bytes = text_bytes(*passphrase);
    auto extracted = extract(wallet, bytes);
    if (!extracted) throw std::runtime_error(extracted.error().display());
    return std::move(*extracted);
}

}  // namespace walletdat::testing
