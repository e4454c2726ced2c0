#pragma once

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace kesto {

// Every libcrypto call the program makes, by OpenSSL's own name. The vault and the TLS trust
// call them through openSsl().
#define KESTO_OPENSSL_CALLS(CALL)           \
    CALL(BIO_free)                          \
    CALL(BIO_new_mem_buf)                   \
    CALL(CRYPTO_free)                       \
    CALL(ERR_clear_error)                   \
    CALL(ERR_error_string_n)                \
    CALL(ERR_get_error)                     \
    CALL(EVP_CIPHER_CTX_ctrl)               \
    CALL(EVP_CIPHER_CTX_free)               \
    CALL(EVP_CIPHER_CTX_new)                \
    CALL(EVP_DecryptFinal_ex)               \
    CALL(EVP_DecryptInit_ex)                \
    CALL(EVP_DecryptUpdate)                 \
    CALL(EVP_EncryptFinal_ex)               \
    CALL(EVP_EncryptInit_ex)                \
    CALL(EVP_EncryptUpdate)                 \
    CALL(EVP_KDF_CTX_free)                  \
    CALL(EVP_KDF_CTX_new)                   \
    CALL(EVP_KDF_derive)                    \
    CALL(EVP_KDF_fetch)                     \
    CALL(EVP_KDF_free)                      \
    CALL(EVP_PKEY_CTX_free)                 \
    CALL(EVP_PKEY_CTX_new_from_name)        \
    CALL(EVP_PKEY_CTX_new_from_pkey)        \
    CALL(EVP_PKEY_Q_keygen)                 \
    CALL(EVP_PKEY_derive)                   \
    CALL(EVP_PKEY_derive_init)              \
    CALL(EVP_PKEY_derive_set_peer_ex)       \
    CALL(EVP_PKEY_free)                     \
    CALL(EVP_PKEY_fromdata)                 \
    CALL(EVP_PKEY_fromdata_init)            \
    CALL(EVP_PKEY_get_octet_string_param)   \
    CALL(EVP_PKEY_get_params)               \
    CALL(EVP_aes_256_gcm)                   \
    CALL(OSSL_PARAM_construct_BN)           \
    CALL(OSSL_PARAM_construct_end)          \
    CALL(OSSL_PARAM_construct_octet_string) \
    CALL(OSSL_PARAM_construct_utf8_string)  \
    CALL(PEM_read_bio_X509)                 \
    CALL(RAND_bytes)                        \
    CALL(RAND_status)                       \
    CALL(X509_STORE_add_cert)               \
    CALL(X509_STORE_free)                   \
    CALL(X509_STORE_load_file)              \
    CALL(X509_STORE_load_path)              \
    CALL(X509_STORE_new)                    \
    CALL(X509_free)                         \
    CALL(i2d_X509)

// libcrypto's calls, resolved from the library opened at run time. Linked, it was loaded and
// bound before main (Debian links it with -z now, so its 4,000 symbols are looked up at load)
// and held 1.4 MiB by the first paint, though nothing calls it before the paint. It is opened
// the first time the vault or the TLS trust needs it, on their workers.
struct OpenSsl {
#define KESTO_OPENSSL_MEMBER(name) decltype(&::name) name = nullptr;
    KESTO_OPENSSL_CALLS(KESTO_OPENSSL_MEMBER)
#undef KESTO_OPENSSL_MEMBER
};

// libcrypto, opened on the calling thread by the first call; a second thread that asks meanwhile
// waits for the first. The calls stay valid for the life of the process.
// Throws: UserError, saying so, when it isn't installed or lacks a call.
const OpenSsl& openSsl();

}  // namespace kesto
