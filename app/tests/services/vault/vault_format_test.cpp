/*
 * Pins the layout of the two vault files from both directions: one test assembles them from fixed
 * scalars, salt and nonces for the vault to unwrap, the other takes apart what the vault stored.
 * The chain is the same in both. The passphrase gives an Argon2id key that seals the enclave
 * scalar; that scalar and the ephemeral point at the head of the wallet file give an ECDH secret;
 * and the secret gives the AES key that seals the wallet key. A changed length, offset or label
 * shows up here even when the vault can still read its own files.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/obj_mac.h>
#include <sodium.h>

#include <cstring>

#include "services/vault/key_vault.h"
#include "vault_fixture.h"

// Both vault files built and read here with OpenSSL's and libsodium's primitives directly, so
// that the file forms are pinned and not only round-tripped through the vault's own code.

namespace kesto {
namespace {

using VaultFormat = VaultTest;

// The HKDF salt, and so part of how the wallet file's AES key is derived. With another label the
// derived key differs, and wallet files already stored would no longer open.
const QByteArray saltLabel = "app.kesto.wallet.wrapped.key";

// scalar·point (the generator when `point` is empty), in X9.63 uncompressed form.
QByteArray multiply(const QByteArray& scalar, const QByteArray& point = {}) {
    EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
    BN_CTX* context = BN_CTX_new();
    BIGNUM* k = BN_bin2bn(reinterpret_cast<const unsigned char*>(scalar.data()),
                          static_cast<int>(scalar.size()), nullptr);
    EC_POINT* result = EC_POINT_new(group);
    if (point.isEmpty()) {
        // EC_POINT_mul takes the generator's scalar as its third argument and another point with
        // its scalar as the fifth and sixth. Each branch fills one pair and leaves the other null.
        EXPECT_EQ(EC_POINT_mul(group, result, k, nullptr, nullptr, context), 1);
    } else {
        EC_POINT* base = EC_POINT_new(group);
        EXPECT_EQ(
            EC_POINT_oct2point(group, base, reinterpret_cast<const unsigned char*>(point.data()),
                               static_cast<std::size_t>(point.size()), context),
            1);
        EXPECT_EQ(EC_POINT_mul(group, result, nullptr, base, k, context), 1);
        EC_POINT_free(base);
    }
    // An uncompressed P-256 point takes 65 bytes: the marker 0x04, then X and Y of 32 bytes each.
    QByteArray encoded(65, '\0');
    EXPECT_EQ(EC_POINT_point2oct(group, result, POINT_CONVERSION_UNCOMPRESSED,
                                 reinterpret_cast<unsigned char*>(encoded.data()), 65, context),
              65u);
    EC_POINT_free(result);
    BN_clear_free(k);
    BN_CTX_free(context);
    EC_GROUP_free(group);
    return encoded;
}

// The ECDH secret: the X coordinate of scalar·point.
QByteArray sharedSecret(const QByteArray& scalar, const QByteArray& point) {
    // Byte 0 is the form marker, so X is bytes 1 to 32. Either side gets the same secret: the
    // ephemeral scalar times the enclave's public point equals the enclave scalar times the
    // ephemeral point.
    return multiply(scalar, point).sliced(1, 32);
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data) {
    QByteArray mac(32, '\0');
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), static_cast<std::size_t>(data.size()),
         reinterpret_cast<unsigned char*>(mac.data()), &length);
    EXPECT_EQ(length, 32u);
    return mac;
}

// HKDF-SHA256 with empty info, 32 bytes: one expand block.
QByteArray wrappingKey(const QByteArray& secret) {
    // The inner HMAC is the extract step, keyed by the salt. The outer one is the first expand
    // block, whose input shrinks to the counter byte 1 because no block precedes it and the info
    // is empty. One SHA-256 output is already the 32 bytes an AES-256 key needs.
    return hmacSha256(hmacSha256(saltLabel, secret), QByteArray(1, '\x01'));
}

// AES-256-GCM, combined: nonce, ciphertext, tag.
QByteArray seal(const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext,
                const QByteArray& associatedData = {}) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    const auto out = [](char* bytes) { return reinterpret_cast<unsigned char*>(bytes); };
    QByteArray ciphertext(plaintext.size(), '\0');
    QByteArray tag(16, '\0');
    int length = 0;
    // No nonce length is set, so OpenSSL reads its GCM default of 12 bytes from the pointer. The
    // nonce passed in must be that long.
    EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()),
                       reinterpret_cast<const unsigned char*>(nonce.data()));
    if (!associatedData.isEmpty()) {
        // A null output buffer marks the input as associated data, which has to go in before the
        // plaintext.
        EVP_EncryptUpdate(context, nullptr, &length,
                          reinterpret_cast<const unsigned char*>(associatedData.data()),
                          static_cast<int>(associatedData.size()));
    }
    EVP_EncryptUpdate(context, out(ciphertext.data()), &length,
                      reinterpret_cast<const unsigned char*>(plaintext.data()),
                      static_cast<int>(plaintext.size()));
    EVP_EncryptFinal_ex(context, out(ciphertext.data()) + length, &length);
    // The tag exists only once the final call has run.
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    EVP_CIPHER_CTX_free(context);
    return nonce + ciphertext + tag;
}

// The plaintext of a combined box, or an empty array when it doesn't authenticate.
QByteArray open(const QByteArray& key, const QByteArray& box,
                const QByteArray& associatedData = {}) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // The box is 12 bytes of nonce, the ciphertext and 16 bytes of tag, so 28 bytes aren't
    // ciphertext: a 60-byte box holds 32. A box shorter than 28 bytes breaks sliced()'s
    // precondition.
    const QByteArray ciphertext = box.sliced(12, box.size() - 28);
    QByteArray tag = box.last(16);
    QByteArray plaintext(ciphertext.size(), '\0');
    int length = 0;
    EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()),
                       reinterpret_cast<const unsigned char*>(box.data()));
    if (!associatedData.isEmpty()) {
        EVP_DecryptUpdate(context, nullptr, &length,
                          reinterpret_cast<const unsigned char*>(associatedData.data()),
                          static_cast<int>(associatedData.size()));
    }
    EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(plaintext.data()), &length,
                      reinterpret_cast<const unsigned char*>(ciphertext.data()),
                      static_cast<int>(ciphertext.size()));
    // The expected tag must be set before the final call, which does the comparison.
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16, tag.data());
    const bool authentic =
        EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(plaintext.data()) + length,
                            &length) > 0;
    EVP_CIPHER_CTX_free(context);
    // The update call hands out plaintext before the tag has been checked, so it is dropped when
    // the check fails. An empty plaintext would look like a failure too, but both boxes here hold
    // 32 bytes.
    return authentic ? plaintext : QByteArray();
}

// Argon2id13 of the test passphrase, 32 bytes.
QByteArray sealingKey(const QByteArray& salt, unsigned passes, std::size_t memoryKiB) {
    // sodium_init gives 0 the first time, 1 when it has already run and -1 on failure, hence the
    // check for at least 0.
    EXPECT_GE(sodium_init(), 0);
    QByteArray key(32, '\0');
    // crypto_pwhash takes its memory in bytes, so 8 KiB is passed as 8192.
    EXPECT_EQ(
        crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()), 32, passphrase,
                      std::strlen(passphrase), reinterpret_cast<const unsigned char*>(salt.data()),
                      passes, memoryKiB * 1024, crypto_pwhash_ALG_ARGON2ID13),
        0);
    return key;
}

TEST_F(VaultFormat, UnwrapsFilesBuiltFromFixedKeysAndNonces) {
    const QByteArray enclaveScalar =
        QByteArray::fromHex("c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721");
    const QByteArray ephemeralScalar =
        QByteArray::fromHex("7d7dc5f71eb29ddaf80d6214632eeae03d9058af1fb6d22ed80badb62bc1a534");
    const QByteArray argonSalt = QByteArray::fromHex("101112131415161718191a1b1c1d1e1f");
    const QByteArray sealNonce = QByteArray::fromHex("202122232425262728292a2b");
    const QByteArray wrapNonce = QByteArray::fromHex("000102030405060708090a0b");
    const QByteArray walletKey = QByteArray::fromHex(keyHex);

    const QByteArray enclavePublic = multiply(enclaveScalar);
    // The header is 5 bytes of prefix, the passes and the KiB of memory as big-endian 32-bit
    // numbers, 16 bytes of salt and the 65-byte public point: 5 + 4 + 4 + 16 + 65 = 94. The
    // lengths are given because a QByteArray made from a bare literal ends at its first zero byte.
    const QByteArray header = QByteArray("KVEK\x01", 5) + QByteArray("\0\0\0\x01", 4) +
                              QByteArray("\0\0\0\x08", 4) + argonSalt + enclavePublic;
    ASSERT_EQ(header.size(), 94);
    // The header is the box's associated data, so a changed cost, salt or public point makes the
    // tag fail. The size is 94 + 12 + 32 + 16 = 154.
    const QByteArray enclaveFile =
        header + seal(sealingKey(argonSalt, 1, 8), sealNonce, enclaveScalar, header);
    ASSERT_EQ(enclaveFile.size(), 154);

    // The ephemeral public point comes first, since the reader needs it to derive the key. Nothing
    // is bound as associated data here, and the size is 65 + 12 + 32 + 16 = 125.
    const QByteArray walletFile =
        multiply(ephemeralScalar) +
        seal(wrappingKey(sharedSecret(ephemeralScalar, enclavePublic)), wrapNonce, walletKey);
    ASSERT_EQ(walletFile.size(), 125);

    writeBytes(enclaveKeyURL(), enclaveFile);
    writeBytes(walletKeyURL(), walletFile);
    prompt.passphrases.push_back(passphrase);
    EXPECT_EQ(unwrap(prompt), keyHex);
    EXPECT_EQ(vaultSalt(), saltLabel);
}

TEST_F(VaultFormat, StoredFilesOpenWithThePrimitivesAlone) {
    prompt.choose(passphrase);
    waitForTask(storeWalletKey(QString::fromLatin1(keyHex), prompt, options));

    const QByteArray enclaveFile = fileBytes(enclaveKeyURL());
    ASSERT_EQ(enclaveFile.size(), 154);
    const QByteArray header = enclaveFile.first(94);
    // The cost is the fixture's least one, 1 pass and 8 KiB, stored at offsets 5 and 9.
    EXPECT_EQ(header.first(13), QByteArray("KVEK\x01\0\0\0\x01\0\0\0\x08", 13));
    // The salt is at offset 13, the public point at 13 + 16 = 29 and the sealed box at 29 + 65 =
    // 94.
    const QByteArray enclaveScalar =
        open(sealingKey(header.sliced(13, 16), 1, 8), enclaveFile.sliced(94), header);
    ASSERT_EQ(enclaveScalar.size(), 32);
    // The public point in the header must belong to the sealed scalar, or wallet keys wrapped for
    // it could not be unwrapped.
    EXPECT_EQ(multiply(enclaveScalar), header.sliced(29, 65));

    const QByteArray walletFile = fileBytes(walletKeyURL());
    ASSERT_EQ(walletFile.size(), 125);
    const QByteArray secret = sharedSecret(enclaveScalar, walletFile.first(65));
    EXPECT_EQ(open(wrappingKey(secret), walletFile.sliced(65)).toHex(), keyHex);
}

}  // namespace
}  // namespace kesto
