/*
 * Makes a short chain of trust, a CA and one server certificate signed by it, and keeps it on disk
 * between runs. load_or_make reads the three files and checks that they belong together; if they
 * don't, make creates both certificates and writes the CA, after which the server's key and
 * certificate are stored. OpenSSL reports failure by return values, which check turns into
 * exceptions. Raw OpenSSL objects must therefore be freed before a check that can throw, or be
 * held by a unique_ptr.
 */
#include "certificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace localbridge {
namespace {

// 31,536,000 seconds, used for the CA and the server certificate alike.
constexpr long valid_for_seconds = 365L * 24 * 3600;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("making the TLS certificates failed: ") + what);
}

// Builds an extension from OpenSSL's text form, such as "critical,CA:FALSE", and appends it (-1
// means at the end). The certificate takes a copy, so the extension is freed here whether or not
// adding it worked.
void add_extension(X509* certificate, X509V3_CTX& context, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, value);
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    check(added, value);
}

// A certificate for the key with the common name; self-signed when no issuer is given.
X509* make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key) {
    X509* certificate = X509_new();
    check(certificate != nullptr, "X509_new");
    BIGNUM* serial = BN_new();
    // The chain stops at the first step that fails. The serial is random, so certificates made
    // anew under the same names don't share one; 127 bits stay positive and within the 20 bytes
    // X.509 allows. Version 2 means X.509 v3, which extensions need. Validity begins an hour ago,
    // for clocks that run slightly behind. The subject is set before the issuer because a
    // self-signed certificate copies its own subject there.
    const bool ok =
        serial != nullptr && BN_rand(serial, 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
        BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(certificate)) != nullptr &&
        X509_set_version(certificate, 2) == 1 &&
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600) != nullptr &&
        X509_gmtime_adj(X509_getm_notAfter(certificate), valid_for_seconds) != nullptr &&
        X509_set_pubkey(certificate, key) == 1 &&
        X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                                   0) == 1 &&
        X509_set_issuer_name(certificate, issuer != nullptr
                                              ? X509_get_subject_name(issuer)
                                              : X509_get_subject_name(certificate)) == 1;
    BN_free(serial);
    // Both objects are released before check, which would otherwise leave them behind when it
    // throws.
    if (!ok) X509_free(certificate);
    check(ok, "the certificate's fields");

    try {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        // The extensions that derive from keys look them up here: "hash" uses the subject's public
        // key, set above, and "keyid" the issuer's key identifier. A self-signed certificate is
        // its own issuer.
        X509V3_set_ctx(&context, issuer != nullptr ? issuer : certificate, certificate, nullptr,
                       nullptr, 0);
        // The CA may sign certificates, but with pathlen:0 no further CA below it.
        if (issuer == nullptr) {
            add_extension(certificate, context, NID_basic_constraints,
                          "critical,CA:TRUE,pathlen:0");
            add_extension(certificate, context, NID_key_usage, "critical,keyCertSign,cRLSign");
            add_extension(certificate, context, NID_subject_key_identifier, "hash");
        } else {
            add_extension(certificate, context, NID_basic_constraints, "critical,CA:FALSE");
            add_extension(certificate, context, NID_key_usage, "critical,digitalSignature");
            add_extension(certificate, context, NID_ext_key_usage, "serverAuth");
            // TLS clients match the host against these names, so both ways of addressing the local
            // server must be listed.
            add_extension(certificate, context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
            add_extension(certificate, context, NID_subject_key_identifier, "hash");
            // Copied from the CA's subject key identifier; "always" makes this fail if the CA has
            // none.
            add_extension(certificate, context, NID_authority_key_identifier, "keyid:always");
        }
        // X509_sign gives the signature's size, or 0 on failure. Without an issuer key the
        // certificate is signed with its own.
        check(X509_sign(certificate, issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0,
              "X509_sign");
    } catch (...) {
        X509_free(certificate);
        throw;
    }
    return certificate;
}

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

std::unique_ptr<BIO, BioFree> open_file(const std::filesystem::path& file, const char* mode) {
    return std::unique_ptr<BIO, BioFree>(BIO_new_file(file.c_str(), mode));
}

// Gives null both for a missing file and for one that doesn't parse; load_or_make treats the two
// alike. The caller owns the result.
X509* read_certificate(const std::filesystem::path& file) {
    const auto in = open_file(file, "r");
    return in == nullptr ? nullptr : PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr);
}

// Written beside and renamed into place, so that a run stopped halfway leaves no half file.
void write_pem(const std::filesystem::path& file, const std::function<bool(BIO*)>& write,
               bool secret) {
    const std::filesystem::path partial = file.string() + ".partial";
    {
        const auto out = open_file(partial, "w");
        check(out != nullptr, "opening a certificate file");
        // The mode is narrowed while the file is still empty, before the key's bytes go in, and
        // the rename keeps it.
        if (secret) {
            std::filesystem::permissions(
                partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        check(write(out.get()), "writing a certificate file");
        // Output is buffered, so a full disk may show only at the flush.
        check(BIO_flush(out.get()) == 1, "writing a certificate file");
    }
    std::filesystem::rename(partial, file);
}

}  // namespace

ServerCertificate ServerCertificate::load_or_make(const std::filesystem::path& folder) {
    const std::filesystem::path ca_file = folder / "ca.pem";
    const std::filesystem::path certificate_file = folder / "server.pem";
    const std::filesystem::path key_file = folder / "server-key.pem";

    std::unique_ptr<X509, X509Free> ca(read_certificate(ca_file));
    ServerCertificate kept;
    kept.certificate_.reset(read_certificate(certificate_file));
    if (const auto in = open_file(key_file, "r")) {
        kept.key_.reset(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
    }
    if (ca != nullptr && kept.certificate_ != nullptr && kept.key_ != nullptr) {
        // Borrowed from the CA certificate, so it isn't freed.
        EVP_PKEY* ca_key = X509_get0_pubkey(ca.get());
        // The key must fit the certificate and the CA must have signed it. A run stopped between
        // writing the files leaves a new CA or key beside an old certificate, which fails here and
        // leads to a new set. The time comparison gives 0 for an unreadable date, which counts as
        // expired.
        const bool usable =
            X509_check_private_key(kept.certificate_.get(), kept.key_.get()) == 1 &&
            ca_key != nullptr && X509_verify(kept.certificate_.get(), ca_key) == 1 &&
            X509_cmp_current_time(X509_get0_notAfter(kept.certificate_.get())) > 0 &&
            X509_cmp_current_time(X509_get0_notAfter(ca.get())) > 0;
        if (usable) return kept;
    }

    // make has written the new CA file by the time it returns; the key and the certificate follow.
    ServerCertificate made = make(ca_file);
    write_pem(
        key_file,
        [&made](BIO* out) {
            return PEM_write_bio_PrivateKey(out, made.key(), nullptr, nullptr, 0, nullptr,
                                            nullptr) == 1;
        },
        true);
    write_pem(
        certificate_file,
        [&made](BIO* out) { return PEM_write_bio_X509(out, made.certificate()) == 1; }, false);
    return made;
}

ServerCertificate ServerCertificate::make(const std::filesystem::path& ca_file) {
    // Held only in this function and freed on return, so no later certificate can be signed by
    // this CA; a renewal needs a new CA too.
    std::unique_ptr<EVP_PKEY, KeyFree> ca_key(EVP_EC_gen("P-256"));
    check(ca_key != nullptr, "EVP_EC_gen");
    std::unique_ptr<X509, X509Free> ca(
        make_certificate(ca_key.get(), "KESTO local bridge CA", nullptr, nullptr));

    ServerCertificate server;
    server.key_.reset(EVP_EC_gen("P-256"));
    check(server.key_ != nullptr, "EVP_EC_gen");
    server.certificate_.reset(
        make_certificate(server.key_.get(), "127.0.0.1", ca.get(), ca_key.get()));

    BIO* out = BIO_new_file(ca_file.c_str(), "w");
    check(out != nullptr, "opening the CA file");
    const bool written = PEM_write_bio_X509(out, ca.get()) == 1;
    BIO_free(out);
    check(written, "writing the CA file");
    return server;
}

}  // namespace localbridge
