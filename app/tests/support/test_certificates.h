#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace kesto::test {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using KeyPointer = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertificatePointer = std::unique_ptr<X509, CertificateFree>;

// A P-256 key and the certificate that goes with it.
struct KeyAndCertificate {
    KeyPointer key;
    CertificatePointer certificate;
};

// A certificate authority made on the spot, valid from an hour ago for a day.
// Throws std::runtime_error when OpenSSL fails.
KeyAndCertificate makeCertificateAuthority(const std::string& commonName);

// When a certificate is valid, in seconds from now.
struct Validity {
    long from = -3600;
    long until = 24 * 3600;
};

// An RSA key of `bits` bits. Throws std::runtime_error when OpenSSL fails.
KeyPointer makeRsaKey(unsigned bits);

// A server certificate for 127.0.0.1 and localhost with `key` (a new P-256 key when none),
// signed by `authority`. Throws std::runtime_error when OpenSSL fails.
KeyAndCertificate issueServerCertificate(const KeyAndCertificate& authority, Validity validity = {},
                                         KeyPointer key = {});

// The certificate in PEM form.
std::string pemText(X509* certificate);

// The DER form of each certificate of a PEM text, in its order.
std::vector<std::string> derCertificates(const std::string& pem);

// How many certificates the system's bundle holds, each counted once.
int systemAuthorityCount();

}  // namespace kesto::test
