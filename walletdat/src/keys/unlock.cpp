/*
 * Recovers private keys from a wallet's records, plain or encrypted. unlock hashes the passphrase
 * into an AES key and IV, decrypts master-key records with them and tests what comes out;
 * crypted_secret then uses the resulting master key on single records. plain_secret needs no
 * master key and parses the DER encoding by hand. On both paths a secret is accepted only when the
 * public key computed from it equals the recorded one.
 */
#include "keys/unlock.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "common/crypto/hash.h"
#include "common/encoding/decimal.h"
#include "keys/aes.h"

namespace walletdat {
namespace {

constexpr const char* malformed_private_key = "private key encoding is malformed";
constexpr const char* mismatched_private_key = "a private key does not match its public key";
constexpr const char* undecryptable_key =
    "an encrypted key does not decrypt with the wallet's master key";
constexpr const char* missing_master_key = "encrypted keys but no master key";
// Rounds are counted in blocks between looks at the caller's stop.
constexpr std::uint32_t rounds_between_checks = 4096;

// An invalid secret computes no public key and so counts as a mismatch. The four-iterator
// std::equal compares lengths as well as bytes.
bool public_key_matches(const Secret& secret, ByteView public_key) {
    if (public_key.size() != 33 && public_key.size() != 65) return false;
    const auto computed = public_key_bytes(secret, public_key.size() == 33);
    return computed &&
           std::equal(computed->begin(), computed->end(), public_key.begin(), public_key.end());
}

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Fetched once and kept for the life of the process, so that the hashing loop doesn't look the
// algorithm up in every round. Initialisation of a local static is thread-safe, so concurrent
// unlocks can share it.
const EVP_MD* sha512_method() {
    static const EVP_MD* method = [] {
        EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA512", nullptr);
        if (fetched == nullptr) std::abort();
        return fetched;
    }();
    return method;
}

// D = SHA-512(passphrase || salt), then iterations - 1 further SHA-512 of D, on one reused
// context: the loop runs hundreds of thousands of times per record.  Nothing when `stop`
// asked.
std::optional<kesto::SecretArray<64>> passphrase_digest(ByteView passphrase, ByteView salt,
                                                        std::uint32_t iterations, StopToken stop) {
    kesto::SecretArray<64> digest;
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    const EVP_MD* method = sha512_method();
    if (!context || EVP_DigestInit_ex2(context.get(), method, nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), passphrase.data(), passphrase.size()) != 1 ||
        EVP_DigestUpdate(context.get(), salt.data(), salt.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), nullptr) != 1)
        std::abort();
    // Starts at 1 because the hash above was the first round: 3 iterations run this body twice.
    // The digest is both input and output, which works because the update has consumed it before
    // the final call overwrites it.
    for (std::uint32_t i = 1; i < iterations; ++i) {
        // A count of 10,000 looks at the stop twice, at rounds 4096 and 8192; a count of 4096 or
        // less never does.
        if (i % rounds_between_checks == 0 && stop.stop_requested()) return std::nullopt;
        if (EVP_DigestInit_ex2(context.get(), method, nullptr) != 1 ||
            EVP_DigestUpdate(context.get(), digest.data(), digest.size()) != 1 ||
            EVP_DigestFinal_ex(context.get(), digest.data(), nullptr) != 1)
            std::abort();
    }
    return digest;
}

}  // namespace

error::Result<Secret> plain_secret(ByteView der, ByteView public_key) {
    const auto malformed = [] {
        return kesto::Failure{error::Error::Corrupt(malformed_private_key)};
    };
    // 0x30 opens a DER sequence; 0x81 and 0x82 say that one or two length bytes follow. The short
    // form, with the length in the second byte itself, is refused.
    if (der.size() < 2 || der[0] != 0x30 || (der[1] != 0x81 && der[1] != 0x82)) return malformed();
    const std::size_t length_bytes = der[1] == 0x81 ? 1 : 2;
    if (der.size() < 2 + length_bytes) return malformed();
    // The length is big-endian: the bytes 01 13 give 1 * 256 + 19 = 275.
    std::size_t sequence_length = 0;
    for (std::size_t i = 0; i < length_bytes; ++i)
        sequence_length = sequence_length << 8 | der[2 + i];
    const std::size_t body = 2 + length_bytes;
    // The check above guarantees that body is within the input, so the subtraction can't wrap.
    // Bytes after the sequence are tolerated.
    if (der.size() - body < sequence_length) return malformed();
    // Expects the integer 1 (02 01 01) and then the tag of an octet string (04). The fifth byte,
    // its length, is included in the size check because it is read next.
    if (der.size() < body + 5 || der[body] != 0x02 || der[body + 1] != 0x01 ||
        der[body + 2] != 0x01 || der[body + 3] != 0x04)
        return malformed();
    const std::size_t secret_length = der[body + 4];
    if (secret_length > 32 || der.size() - (body + 5) < secret_length) return malformed();

    Secret secret;
    // The secret is a big-endian number and is aligned to the right, so one stored in 31 bytes is
    // copied to offset 1.
    std::copy_n(der.begin() + static_cast<std::ptrdiff_t>(body + 5), secret_length,
                secret.data() + (32 - secret_length));
    // Runs before the comparison so that a zero or too large number is reported as malformed and
    // not as a mismatch.
    if (!is_valid_secret(secret.span())) return malformed();
    if (!public_key_matches(secret, public_key))
        return kesto::Failure{error::Error::Corrupt(mismatched_private_key)};
    return secret;
}

std::optional<Secret> decrypt_secret(const MasterKey& master_key, ByteView encrypted_secret,
                                     ByteView public_key) {
    const kesto::Hash256 iv_source = kesto::sha256d(public_key);
    // The IV is the first 16 of the hash's 32 bytes. Correct padding alone doesn't prove the key
    // right, so the length and then the public key are checked as well.
    const auto plain = aes256_cbc_decrypt(master_key.span(),
                                          std::span<const std::uint8_t, 16>(iv_source.data(), 16),
                                          encrypted_secret);
    if (!plain || plain->size() != 32) return std::nullopt;
    Secret secret(std::span<const std::uint8_t, 32>(plain->data(), 32));
    if (!public_key_matches(secret, public_key)) return std::nullopt;
    return secret;
}

// A failed decryption is blamed on the record and not on the passphrase, because unlock has
// already tested the master key wherever the wallet has an encrypted key record.
error::Result<Secret> crypted_secret(const std::optional<MasterKey>& master_key,
                                     ByteView encrypted_secret, ByteView public_key) {
    if (!master_key) return kesto::Failure{error::Error::Encrypted()};
    auto secret = decrypt_secret(*master_key, encrypted_secret, public_key);
    if (!secret) return kesto::Failure{error::Error::Corrupt(undecryptable_key)};
    return std::move(*secret);
}

error::Result<MasterKey> unlock(const WalletFile& wallet, ByteView passphrase, StopToken stop) {
    if (wallet.master_keys.empty())
        return kesto::Failure{error::Error::Corrupt(missing_master_key)};
    // One record of method 0 is enough to go on; records of other methods are then passed over.
    // When there is none, the error names the method of the first record.
    const bool any_known_method =
        std::any_of(wallet.master_keys.begin(), wallet.master_keys.end(),
                    [](const MasterKeyRecord& record) { return record.derivation_method == 0; });
    if (!any_known_method)
        return kesto::Failure{error::Error::Unsupported(
            "key derivation method " +
            kesto::decimal(wallet.master_keys.front().derivation_method))};

    // Both pointers refer to the same record inside the wallet, or stay null together when nothing
    // is encrypted.
    const Bytes* test_public_key = nullptr;
    const Bytes* test_encrypted = nullptr;
    if (!wallet.crypted_keys.empty()) {
        test_public_key = &wallet.crypted_keys.front().public_key;
        test_encrypted = &wallet.crypted_keys.front().encrypted_secret;
    } else if (!wallet.descriptor_crypted_keys.empty()) {
        test_public_key = &wallet.descriptor_crypted_keys.front().public_key;
        test_encrypted = &wallet.descriptor_crypted_keys.front().encrypted_secret;
    }

    // Used for the sum and for the loop below, so that the limit covers exactly the records that
    // will be hashed.
    const auto tried = [](const MasterKeyRecord& record) {
        return record.derivation_method == 0 && record.salt.size() == 8 && record.iterations != 0;
    };
    // The limit applies to the sum: records of 30,000,000 and 25,000,000 rounds are refused
    // together at 55,000,000, though each alone would pass.
    std::uint64_t rounds = 0;
    for (const MasterKeyRecord& record : wallet.master_keys)
        if (tried(record)) rounds += record.iterations;
    if (rounds > max_derivation_rounds)
        return kesto::Failure{
            error::Error::Unsupported("the passphrase asks for " + kesto::decimal(rounds) +
                                      " key-derivation rounds, more than any wallet uses")};

    for (const MasterKeyRecord& record : wallet.master_keys) {
        if (!tried(record)) continue;
        const auto derived = passphrase_digest(passphrase, record.salt, record.iterations, stop);
        if (!derived) return kesto::Failure{error::Error::Cancelled()};
        const kesto::SecretArray<64>& digest = *derived;
        // Of the 64 digest bytes, 0 to 31 are the AES key and 32 to 47 the IV; the last 16 are not
        // used.
        const auto candidate = aes256_cbc_decrypt(
            std::span<const std::uint8_t, 32>(digest.data(), 32),
            std::span<const std::uint8_t, 16>(digest.data() + 32, 16), record.encrypted_key);
        // A wrong passphrase mostly shows up here as bad padding. The loop goes on, since another
        // record may still open with this passphrase.
        if (!candidate || candidate->size() != 32) continue;
        MasterKey master_key(std::span<const std::uint8_t, 32>(candidate->data(), 32));
        // Garbage can end in valid padding by chance, so the candidate must also decrypt the test
        // record to a secret that fits its public key.
        if (test_public_key == nullptr ||
            decrypt_secret(master_key, *test_encrypted, *test_public_key))
            return master_key;
    }
    return kesto::Failure{error::Error::WrongPassphrase()};
}

}  // namespace walletdat
