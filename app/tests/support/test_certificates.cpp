/*
 * Makes throwaway certificates with OpenSSL for TLS tests: a self-signed authority, and server
 * certificates for the local host signed by it. Both start from the same template of serial,
 * validity, key and subject, then gain an issuer and extensions, and are signed last because the
 * signature covers everything before it. Further helpers turn certificates into PEM, split PEM
 * into DER, and count the system's authorities. Failed steps throw through check.
 */
#include "support/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace kesto::test {
namespace {

// Since this throws, callers holding a raw OpenSSL object store the result, free the object and
// only then check.
void check(bool ok, const char* step) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + step + " failed");
}

KeyPointer makeKey() {
    KeyPointer key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void setRandomSerial(X509* certificate) {
    unsigned char bytes[16];
    check(RAND_bytes(bytes, sizeof bytes) == 1, "serial number");
    // With the top bit clear the serial fits 16 bytes in DER; a first byte of 0xff becomes 0x7f
    // and needs no zero byte before it.
    bytes[0] &= 0x7f;  // a positive serial
    BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    check(number != nullptr, "serial number");
    const bool ok = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate)) != nullptr;
    BN_free(number);
    check(ok, "serial number");
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context supplies the certificates from which "hash" and "keyid" values are computed, so
    // the subject's public key must already be set.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "certificate extension");
    const bool ok = X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
    check(ok, "certificate extension");
}

CertificatePointer startCertificate(EVP_PKEY* key, const std::string& commonName,
                                    Validity validity = {}) {
    CertificatePointer certificate(X509_new());
    check(certificate != nullptr, "certificate");
    check(X509_set_version(certificate.get(), X509_VERSION_3) == 1, "certificate version");
    setRandomSerial(certificate.get());
    // Both validity values are offsets in seconds from the current time; a negative one lies in
    // the past.
    check(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), validity.from) != nullptr,
          "validity");
    check(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validity.until) != nullptr,
          "validity");
    check(X509_set_pubkey(certificate.get(), key) == 1, "public key");
    // The name belongs to the certificate and is edited in place, so it is not freed here.
    X509_NAME* name = X509_get_subject_name(certificate.get());
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                                     -1, 0) == 1,
          "subject name");
    return certificate;
}

}  // namespace

KeyAndCertificate makeCertificateAuthority(const std::string& commonName) {
    KeyPointer key = makeKey();
    CertificatePointer certificate = startCertificate(key.get(), commonName);
    X509* raw = certificate.get();
    // Issuer and subject are the same name, as a self-signed certificate needs.
    check(X509_set_issuer_name(raw, X509_get_subject_name(raw)) == 1, "issuer name");
    addExtension(raw, raw, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(raw, raw, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Server certificates copy this identifier into their authority key identifier, so the
    // authority must carry it.
    addExtension(raw, raw, NID_subject_key_identifier, "hash");
    check(X509_sign(raw, key.get(), EVP_sha256()) > 0, "signing");
    return {std::move(key), std::move(certificate)};
}

KeyPointer makeRsaKey(unsigned bits) {
    KeyPointer key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits)));
    check(key != nullptr, "key generation");
    return key;
}

KeyAndCertificate issueServerCertificate(const KeyAndCertificate& authority, Validity validity,
                                         KeyPointer key) {
    // A null key means a fresh P-256 one; a caller can pass another, such as one from makeRsaKey.
    if (!key) key = makeKey();
    CertificatePointer certificate = startCertificate(key.get(), "127.0.0.1", validity);
    X509* raw = certificate.get();
    X509* issuer = authority.certificate.get();
    check(X509_set_issuer_name(raw, X509_get_subject_name(issuer)) == 1, "issuer name");
    addExtension(raw, issuer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(raw, issuer, NID_key_usage, "critical,digitalSignature");
    addExtension(raw, issuer, NID_ext_key_usage, "serverAuth");
    addExtension(raw, issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(raw, issuer, NID_subject_key_identifier, "hash");
    // "always" makes this step fail when the issuer has no subject key identifier, instead of
    // leaving the field out.
    addExtension(raw, issuer, NID_authority_key_identifier, "keyid:always");
    check(X509_sign(raw, authority.key.get(), EVP_sha256()) > 0, "signing");
    return {std::move(key), std::move(certificate)};
}

std::string pemText(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    check(bio != nullptr, "PEM buffer");
    const bool ok = PEM_write_bio_X509(bio, certificate) == 1;
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The data pointer refers to memory inside the BIO, so the text is copied before the BIO is
    // freed.
    std::string text = ok && length > 0 ? std::string(data, static_cast<size_t>(length)) : "";
    BIO_free(bio);
    check(!text.empty(), "PEM writing");
    return text;
}

std::vector<std::string> derCertificates(const std::string& pem) {
    std::vector<std::string> found;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    check(bio != nullptr, "PEM reading");
    // Reading stops at the first block that can't be read, which is also how the end of the input
    // shows; certificates found before it are kept.
    while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        unsigned char* bytes = nullptr;
        // Given a null pointer, i2d_X509 allocates the buffer itself, hence the OPENSSL_free
        // below.
        const int size = i2d_X509(certificate, &bytes);
        if (size > 0) found.emplace_back(reinterpret_cast<const char*>(bytes), size);
        OPENSSL_free(bytes);
        X509_free(certificate);
    }
    // The read that ended the loop left an error in this thread's queue, where a later OpenSSL
    // call could be blamed for it.
    ERR_clear_error();
    BIO_free(bio);
    return found;
}

int systemAuthorityCount() {
    X509_STORE* store = X509_STORE_new();
    check(store != nullptr, "store");
    // The path is the one built into OpenSSL; the SSL_CERT_FILE variable isn't consulted.
    check(X509_STORE_load_file(store, X509_get_default_cert_file()) == 1, "system bundle");
    // The object list is borrowed from the store, so it is counted before the store is freed.
    const int count = sk_X509_OBJECT_num(X509_STORE_get0_objects(store));
    X509_STORE_free(store);
    return count;
}

}  // namespace kesto::test
