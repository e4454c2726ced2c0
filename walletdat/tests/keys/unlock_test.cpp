/*
 * Follows a wallet's keys from stored bytes to checked secrets. plain_secret reads a DER key,
 * while unlock turns a passphrase and the master-key records into the master key that
 * crypted_secret then needs. The fixtures encrypt with the same derivation and IV rules, so each
 * test can spoil one part and see which error comes back. A secret is accepted only if it yields
 * the public key stored beside it, and unlock uses that same check to tell the right master key
 * from a wrong one.
 */
#include "keys/unlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "key_fixtures.h"

namespace walletdat {
namespace {

using testing::der_key;
using testing::encrypt_master_key;
using testing::encrypt_secret;
using testing::secret_from_hex;
using testing::text_bytes;
using testing::unhex;

const Secret key_secret =
    secret_from_hex("e8fbcd77ff32d8be5dffe7cd951518340cae3a9a6acdbe9eeb7ee4f283f8348e");
const MasterKey master =
    secret_from_hex("567b3e7c99a1b05391364c77e18936685ad31a2cab478015712b8d8bd99f6f8c");
const std::vector<std::uint8_t> salt = unhex("0102030405060708");

error::Error corrupt(const char* text) {
    return error::Error::Corrupt(text);
}

TEST(PlainSecret, ReadsDerKeysInBothPublicForms) {
    const auto compressed = *public_key_bytes(key_secret, true);
    const auto uncompressed = *public_key_bytes(key_secret, false);
    EXPECT_EQ(*plain_secret(der_key(key_secret, 32), compressed), key_secret);
    EXPECT_EQ(*plain_secret(der_key(key_secret, 32, 0x82), uncompressed), key_secret);

    // The leading zero byte is left out of the DER key, so the reader gets 31 bytes and has to pad
    // them on the left to 32.
    const Secret short_secret =
        secret_from_hex("00f92d3e2a6bf44a01f3d3371f4fd7bf89654e1448f752c964ef35c96afb1d4e");
    EXPECT_EQ(*plain_secret(der_key(short_secret, 31), *public_key_bytes(short_secret, true)),
              short_secret);
}

TEST(PlainSecret, RefusesMalformedAndMismatchedKeys) {
    const auto compressed = *public_key_bytes(key_secret, true);
    // The offsets below follow der_key's 0x81 layout, 30 81 2e 02 01 01 04 20: index 5 is the
    // version's value and index 7 the secret's length.
    auto short_form = der_key(key_secret, 32);
    short_form.erase(short_form.begin() + 1);  // 30 <len> ...: short-form sequence length
    auto too_long = der_key(key_secret, 32);
    too_long[7] = 33;
    auto truncated = der_key(key_secret, 32);
    // The header takes 8 bytes, so 12 of the 32 secret bytes are left.
    truncated.resize(20);
    auto bad_version = der_key(key_secret, 32);
    bad_version[5] = 0x02;
    auto other_key = compressed;
    // Changes x but keeps the prefix and the 33-byte length, so the mismatch shows only when the
    // keys are compared.
    other_key[5] ^= 1;
    // Two errors are told apart: bytes that give no usable secret, among them a zero one, and a
    // good secret whose public key differs or has an impossible length.
    const struct {
        std::vector<std::uint8_t> der;
        std::vector<std::uint8_t> public_key;
        const char* text;
    } cases[] = {
        {short_form, compressed, "private key encoding is malformed"},
        {too_long, compressed, "private key encoding is malformed"},
        {truncated, compressed, "private key encoding is malformed"},
        {bad_version, compressed, "private key encoding is malformed"},
        {{}, compressed, "private key encoding is malformed"},
        {der_key(Secret(), 32), compressed, "private key encoding is malformed"},
        {der_key(key_secret, 32),
         std::vector<std::uint8_t>(compressed.begin(), compressed.end() - 1),
         "a private key does not match its public key"},
        {der_key(key_secret, 32), std::vector<std::uint8_t>(64, 4),
         "a private key does not match its public key"},
        {der_key(key_secret, 32), other_key, "a private key does not match its public key"},
    };
    for (const auto& c : cases) {
        const auto result = plain_secret(c.der, c.public_key);
        ASSERT_FALSE(result) << c.text;
        EXPECT_EQ(result.error(), corrupt(c.text));
    }
}

TEST(CryptedSecret, DecryptsAndChecksThePublicKey) {
    for (const bool compressed : {true, false}) {
        const auto public_key = *public_key_bytes(key_secret, compressed);
        const auto encrypted = encrypt_secret(master, key_secret, public_key);
        EXPECT_EQ(*crypted_secret(master, encrypted, public_key), key_secret);
        // The IV comes from the public key as stored, so the other form fails.
        EXPECT_FALSE(decrypt_secret(master, encrypted, *public_key_bytes(key_secret, !compressed)));
    }
}

// Apart from the missing master key, the failures share one error, whether the length, the
// padding, the plaintext's size or the public key is at fault.
TEST(CryptedSecret, Failures) {
    const auto public_key = *public_key_bytes(key_secret, true);
    const auto encrypted = encrypt_secret(master, key_secret, public_key);
    EXPECT_EQ(crypted_secret(std::nullopt, encrypted, public_key).error(),
              error::Error::Encrypted());
    const auto undecryptable =
        corrupt("an encrypted key does not decrypt with the wallet's master key");
    EXPECT_EQ(crypted_secret(master, {}, public_key).error(), undecryptable);
    // 47 bytes are not a whole number of 16-byte AES blocks.
    EXPECT_EQ(crypted_secret(master, std::vector<std::uint8_t>(47), public_key).error(),
              undecryptable);
    EXPECT_EQ(crypted_secret(key_secret, encrypted, public_key).error(), undecryptable);
    // A 16-byte plaintext decrypts but is no secret.
    const auto short_plain = testing::aes256_cbc_encrypt(
        master, ByteView(kesto::sha256d(public_key).data(), 16), std::vector<std::uint8_t>(16, 9));
    EXPECT_EQ(crypted_secret(master, short_plain, public_key).error(), undecryptable);
}

// The key is encrypted by method 0 whatever `method` says, so a record marked 1 or 2 would still
// open if the reader ignored the field. Tests that need a round count differing from the real one
// change the record afterwards.
MasterKeyRecord master_record(const MasterKey& key, std::string_view passphrase,
                              std::uint32_t method = 0, std::uint32_t iterations = 3,
                              std::vector<std::uint8_t> record_salt = salt) {
    return {encrypt_master_key(passphrase, record_salt, iterations, key), record_salt, method,
            iterations};
}

// The test key is encrypted under `master` whatever the records hold, so a record with another key
// can decrypt well and still be the wrong one.
WalletFile wallet_with_test_key(std::vector<MasterKeyRecord> records) {
    WalletFile wallet;
    wallet.master_keys = std::move(records);
    const auto public_key = *public_key_bytes(key_secret, true);
    wallet.crypted_keys.push_back({public_key, encrypt_secret(master, key_secret, public_key)});
    return wallet;
}

TEST(Unlock, ChoosesTheRecordThatPassesTheTestKey) {
    const MasterKey other =
        secret_from_hex("1111111111111111111111111111111111111111111111111111111111111111");
    // Both records open with this passphrase and give 32 bytes; only the test key rules out the
    // first. The second has one iteration, the single hash with no further rounds.
    const auto wallet =
        wallet_with_test_key({master_record(other, "pass"), master_record(master, "pass", 0, 1)});
    EXPECT_EQ(*unlock(wallet, text_bytes("pass")), master);
    EXPECT_EQ(unlock(wallet, text_bytes("pasS")).error(), error::Error::WrongPassphrase());
}

TEST(Unlock, SkipsUnknownMethodsAndUnusableRecords) {
    auto wallet =
        wallet_with_test_key({master_record(master, "pass", 1), master_record(master, "pass")});
    EXPECT_EQ(*unlock(wallet, text_bytes("pass")), master);

    // With no usable method in the file, the error names the first unknown one, 1 and not 2.
    wallet =
        wallet_with_test_key({master_record(master, "pass", 1), master_record(master, "pass", 2)});
    EXPECT_EQ(unlock(wallet, text_bytes("pass")).error(),
              error::Error::Unsupported("key derivation method 1"));

    // Encrypted with this same short salt, so the record would open if the salt's length were not
    // checked. It is passed over, and with no candidate left the passphrase counts as wrong.
    auto seven_byte_salt = master_record(master, "pass", 0, 3, unhex("01020304050607"));
    wallet = wallet_with_test_key({seven_byte_salt});
    EXPECT_EQ(unlock(wallet, text_bytes("pass")).error(), error::Error::WrongPassphrase());

    auto no_iterations = master_record(master, "pass");
    no_iterations.iterations = 0;
    wallet = wallet_with_test_key({no_iterations});
    EXPECT_EQ(unlock(wallet, text_bytes("pass")).error(), error::Error::WrongPassphrase());
}

TEST(Unlock, WithoutMasterKeysTheFileIsDamaged) {
    const auto wallet = wallet_with_test_key({});
    EXPECT_EQ(unlock(wallet, text_bytes("pass")).error(),
              corrupt("encrypted keys but no master key"));
}

TEST(Unlock, WithoutATestKeyTheFirst32ByteCandidateWins) {
    // No encrypted key is stored, so a candidate can't be tested and its length alone decides.
    WalletFile wallet;
    // A 16-byte plaintext under the right passphrase is passed over.
    const auto sixteen = encrypt_master_key("pass", salt, 2, std::vector<std::uint8_t>(16, 5));
    wallet.master_keys.push_back({sixteen, salt, 0, 2});
    wallet.master_keys.push_back(master_record(master, "pass", 0, 2));
    EXPECT_EQ(*unlock(wallet, text_bytes("pass")), master);
}

TEST(Unlock, DescriptorKeysTestWhenThereAreNoLegacyOnes) {
    WalletFile wallet;
    wallet.master_keys.push_back(master_record(master, "pass"));
    const auto public_key = *public_key_bytes(key_secret, true);
    wallet.descriptor_crypted_keys.push_back(
        {DescriptorId{}, public_key, encrypt_secret(master, key_secret, public_key)});
    EXPECT_EQ(*unlock(wallet, text_bytes("pass")), master);

    // The 48-byte ciphertext has its padding in the third block, while a flipped bit in the first
    // spoils only the first two plaintext blocks. Padding stays valid, and the public key check is
    // what fails.
    wallet.descriptor_crypted_keys.front().encrypted_secret[0] ^= 1;
    EXPECT_EQ(unlock(wallet, text_bytes("pass")).error(), error::Error::WrongPassphrase());
}

// Round counts no wallet calibrates to are refused before a single round is run, whether
// one record asks for them or many records do together.
TEST(Unlock, RoundsBeyondAnyWalletAreRefusedAtOnce) {
    // The count is set after the record is built with 3 rounds, so making these wallets costs next
    // to nothing.
    const auto asking = [](std::uint32_t iterations, std::size_t records) {
        std::vector<MasterKeyRecord> many;
        for (std::size_t i = 0; i < records; ++i) {
            MasterKeyRecord record = master_record(master, "pass");
            record.iterations = iterations;
            many.push_back(record);
        }
        return wallet_with_test_key(many);
    };
    // In the last case no record exceeds the limit alone: 50000000 / 64 + 1 = 781251 rounds, and
    // 64 of them make 50000064. The sum is what gets refused and reported.
    const struct {
        WalletFile wallet;
        const char* rounds;
    } cases[] = {
        {asking(0xFFFFFFFF, 1), "4294967295"},
        {asking(static_cast<std::uint32_t>(max_derivation_rounds + 1), 1), "50000001"},
        {asking(static_cast<std::uint32_t>(max_derivation_rounds / 64 + 1), 64), "50000064"},
    };
    for (const auto& c : cases) {
        const auto unlocked = unlock(c.wallet, text_bytes("pass"));
        ASSERT_FALSE(unlocked);
        EXPECT_EQ(unlocked.error(),
                  error::Error::Unsupported(std::string("the passphrase asks for ") + c.rounds +
                                            " key-derivation rounds, more than any wallet uses"));
    }
}

// A try of the most rounds allowed ends at the caller's stop instead of running on.
TEST(Unlock, AStopEndsTheDerivationBetweenRounds) {
    MasterKeyRecord slow = master_record(master, "pass");
    // Exactly the limit, so the count is accepted and the derivation starts.
    slow.iterations = static_cast<std::uint32_t>(max_derivation_rounds);
    const WalletFile wallet = wallet_with_test_key({slow});
    std::atomic<bool> stop{false};
    std::optional<error::Result<MasterKey>> unlocked;
    std::thread trying(
        [&] { unlocked.emplace(unlock(wallet, text_bytes("pass"), StopToken(stop))); });
    // The stop may be set before the thread reaches its first round or during a later one; both
    // must end in Cancelled.
    stop = true;
    // Joining comes before any look at `unlocked`, which the thread writes, and before the ASSERT,
    // since returning with a joinable thread would terminate the program.
    trying.join();
    ASSERT_TRUE(unlocked && !*unlocked);
    EXPECT_EQ(unlocked->error(), error::Error::Cancelled());
}

}  // namespace
}  // namespace walletdat
