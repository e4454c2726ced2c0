/*
 * Computes digests and HMACs with OpenSSL, using algorithm objects that are fetched once and kept
 * for the life of the process. The free functions hash a whole input in one call, mostly through
 * digest, while Sha256 owns a context of its own and takes its message in pieces. A failing
 * OpenSSL call aborts the process, so callers have no error to check and never see a partial
 * result.
 */
#include "common/crypto/hash.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <memory>

namespace kesto {
namespace {

// Fetched once: an implicit fetch on every digest costs more than the digest of a short input.
const EVP_MD* fetched(const char* name) {
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    // Null means that no loaded provider offers the algorithm; stopping here lets the callers use
    // the pointer unchecked.
    if (md == nullptr) std::abort();
    return md;
}

const EVP_MD* md_sha256() {
    static const EVP_MD* md = fetched("SHA256");
    return md;
}
const EVP_MD* md_sha512() {
    static const EVP_MD* md = fetched("SHA512");
    return md;
}
const EVP_MD* md_ripemd160() {
    static const EVP_MD* md = fetched("RIPEMD160");
    return md;
}

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// One context per thread and digest, reused: making one for every digest costs more than
// hashing a public key.
template <std::size_t N>
std::array<std::uint8_t, N> digest(const EVP_MD* md, ByteView data) {
    // The instance depends on N, not on md; the init below starts each message afresh, whatever
    // the context hashed before.
    thread_local const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    std::array<std::uint8_t, N> out;
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex2(context.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), out.data(), &length) != 1 || length != N)
        std::abort();
    return out;
}

}  // namespace

Hash256 sha256(ByteView data) {
    return digest<32>(md_sha256(), data);
}

Hash256 sha256d(ByteView data) {
    return sha256(sha256(data));
}

Hash512 sha512(ByteView data) {
    return digest<64>(md_sha512(), data);
}

Hash160 ripemd160(ByteView data) {
    return digest<20>(md_ripemd160(), data);
}

Hash160 hash160(ByteView data) {
    return ripemd160(sha256(data));
}

Hash256 tagged_hash(std::string_view tag, ByteView data) {
    const Hash256 tag_hash =
        sha256({reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()});
    Sha256 hasher;
    // The two copies of the 32-byte tag hash fill exactly one 64-byte SHA-256 block ahead of data.
    return hasher.write(tag_hash).write(tag_hash).write(data).finish();
}

SecretArray<64> hmac_sha512(ByteView key, ByteView data) {
    SecretArray<64> out;
    unsigned int length = 0;
    if (HMAC(md_sha512(), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
             out.data(), &length) == nullptr ||
        length != 64)
        std::abort();
    return out;
}

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    if (context_ == nullptr ||
        EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), md_sha256(), nullptr) != 1)
        std::abort();
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
}

Sha256& Sha256::write(ByteView data) {
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data.data(), data.size()) != 1)
        std::abort();
    return *this;
}

Hash256 Sha256::finish() {
    auto* context = static_cast<EVP_MD_CTX*>(context_);
    Hash256 out;
    unsigned int length = 0;
    // Finalising leaves the context unfit for more updates, so it is initialised again at once for
    // the next message.
    if (EVP_DigestFinal_ex(context, out.data(), &length) != 1 || length != 32 ||
        EVP_DigestInit_ex(context, md_sha256(), nullptr) != 1)
        std::abort();
    return out;
}

}  // namespace kesto
