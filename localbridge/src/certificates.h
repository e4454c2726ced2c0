#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>

namespace localbridge {

// A CA, written to a PEM file for the clients to trust, and the server certificate for
// 127.0.0.1 and localhost that it signed.  The CA's key stays in memory and goes once it has
// signed.
class ServerCertificate {
  public:
    // A new CA and certificate.  Throws std::runtime_error when OpenSSL fails or the file can't
    // be written.
    static ServerCertificate make(const std::filesystem::path& ca_file);

    // The CA and certificate kept in `folder` ("ca.pem", "server.pem" and "server-key.pem",
    // the key readable by the owner alone), so that a client that trusts the CA of an earlier
    // run with the same folder still trusts this one.  Files that are missing, don't read, don't
    // match or have expired are made anew.  Throws as `make`.
    static ServerCertificate load_or_make(const std::filesystem::path& folder);

    X509* certificate() const noexcept { return certificate_.get(); }
    EVP_PKEY* key() const noexcept { return key_.get(); }

  private:
    struct X509Free {
        void operator()(X509* certificate) const { X509_free(certificate); }
    };
    struct KeyFree {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };

    std::unique_ptr<X509, X509Free> certificate_;
    std::unique_ptr<EVP_PKEY, KeyFree> key_;
};

}  // namespace localbridge
