// Wallets made by tests/generator/make_key_fixtures.py: the BIP 84/86 seed's descriptor
// wallet in three storages, every skip reason, and the failures of unlock.

#include <gtest/gtest.h>

#include <set>

#include "key_fixtures.h"
#include "keys/unlock.h"
#include "storage/load.h"

namespace walletdat {
namespace {

using testing::text_bytes;

// Parsed on the first call and kept for the rest of the run, so the references that tests take
// into it stay valid.
const nlohmann::json& expectations() {
    static const nlohmann::json json = testing::read_vectors("generated/keys-fixtures.json");
    return json;
}

// Throws because the fatal gtest assertions cannot be used in a function that returns a value;
// gtest reports the exception as a failure of the calling test, with the file name and the
// reader's error.
WalletFile load_generated(const std::string& name) {
    auto wallet = load(std::string(KESTO_TEST_DATA_DIR) + "/generated/" + name);
    if (!wallet) throw std::runtime_error(name + ": " + wallet.error().display());
    return std::move(*wallet);
}

// The parameter is a file name. Each file is held to the same expectations, so a difference
// between the storages shows up as a failure of one instance.
class BipDescriptorWallet : public ::testing::TestWithParam<std::string> {};

TEST_P(BipDescriptorWallet, GivesTheBipListedAddresses) {
    const WalletFile wallet = load_generated(GetParam());
    const auto& expected = expectations()["bip"];
    const std::string passphrase = expectations()["passphrase"];

    // A wrong passphrase must be told apart from damage to the file, so the exact error is
    // compared and not just the failure.
    EXPECT_EQ(unlock(wallet, text_bytes("fixture-pas")).error(), error::Error::WrongPassphrase());
    EXPECT_EQ(kesto::hex_encode(*unlock(wallet, text_bytes(passphrase))),
              expectations()["masterKey"].get<std::string>());
    // With no master key given, an encrypted secret must report Encrypted rather than be tried.
    EXPECT_EQ(crypted_secret(std::nullopt, wallet.descriptor_crypted_keys.at(0).encrypted_secret,
                             wallet.descriptor_crypted_keys.at(0).public_key)
                  .error(),
              error::Error::Encrypted());

    const Extracted extracted = testing::extracted_from(wallet, passphrase);
    EXPECT_TRUE(extracted.info.descriptor_wallet);
    EXPECT_TRUE(extracted.info.encrypted);
    EXPECT_EQ(extracted.info.key_count, 4u);  // each account key serves its /0 and /1 chains
    ASSERT_EQ(extracted.descriptors.size(), 8u);
    // The messages print the public text only; the private text is searched but never shown.
    for (const ExtractedDescriptor& d : extracted.descriptors) {
        ASSERT_EQ(d.extended_keys.size(), 1u) << d.public_text;
        EXPECT_NE(d.private_text->view().find("xprv"), std::string_view::npos);
    }

    const std::uint32_t gap = 3;
    const ScanKeys keys = extracted.keys_for_scan(gap);
    EXPECT_TRUE(keys.skipped.empty());
    // Each chain is searched through its stored range and then the gap. A range end of 10, for
    // instance, would give 13 keys per chain and 104 in all.
    const std::size_t per_chain = expected["rangeEnd"].get<std::size_t>() + gap;
    ASSERT_EQ(keys.keys.size(), 8 * per_chain);  // each chain's sibling is covered by another

    std::size_t chains = 0;
    for (const auto& chain : expected["chains"]) {
        const std::string text = chain["descriptor"];
        // Keys refer to their descriptor by its position in the extracted list, so that position
        // is looked up by text. The order of the expectations file therefore does not matter, and
        // a missing text leaves the index at the list's size, which the assertion catches.
        std::size_t index = 0;
        while (index < extracted.descriptors.size() &&
               extracted.descriptors[index].public_text != text)
            ++index;
        ASSERT_LT(index, extracted.descriptors.size()) << text;
        std::vector<std::string> addresses;
        for (const ScanKey& key : keys.keys) {
            // A key with no descriptor also differs from any index and is passed over.
            if (key.descriptor != index) continue;
            EXPECT_EQ(key.change, chain["change"].get<bool>());
            // The first three children are compared with the listed addresses, in the order the
            // scan gives them.
            if (*key.child < 3) addresses.push_back(*key.address(WalletNetwork::Mainnet));
        }
        EXPECT_EQ(addresses, chain["addresses"].get<std::vector<std::string>>()) << text;
        ++chains;
    }
    // Guards against an expectations file with too few chains, for which the loop would pass
    // without checking them all.
    EXPECT_EQ(chains, 8u);

    // The wpkh and tr chains are those of the BIP 84 and BIP 86 lists.
    std::set<std::string> all;
    for (const ScanKey& key : keys.keys) all.insert(*key.address(WalletNetwork::Mainnet));
    for (const char* name : {"bip84-vectors.json", "bip86-vectors.json"}) {
        const auto vectors = testing::read_vectors(name);
        for (const auto& derivation : vectors["derivations"]) {
            // Some entries of the vector files describe a key without an address, and those have
            // nothing to look up.
            if (!derivation.contains("address")) continue;
            EXPECT_TRUE(all.contains(derivation["address"].get<std::string>()))
                << derivation["address"];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, BipDescriptorWallet,
                         ::testing::Values("keys-bip-le.dat", "keys-bip-be.dat", "keys-bip.sqlite"),
                         [](const auto& info) {
                             // gtest test names may not hold the dots and dashes of a file name,
                             // so each file gets a plain word instead.
                             const std::string& file = info.param;
                             return file.ends_with("le.dat")   ? "BerkeleyDbLittleEndian"
                                    : file.ends_with("be.dat") ? "BerkeleyDbBigEndian"
                                                               : "Sqlite";
                         });

// Runs without a passphrase. Descriptors that cannot be scanned must be reported with their
// reason, while the other keys still come out.
TEST(GeneratedWallets, EverySkipReasonAndThePlainKeys) {
    const auto& expected = expectations()["skips"];
    const WalletFile wallet = load_generated(expected["file"]);
    const Extracted extracted = testing::extracted_from(wallet, std::nullopt);
    ASSERT_EQ(extracted.descriptors.size(), expected["descriptors"].size());
    const ScanKeys keys = extracted.keys_for_scan(5);

    std::vector<ScanSkip> expected_skips;
    for (std::size_t i = 0; i < expected["descriptors"].size(); ++i) {
        const auto& d = expected["descriptors"][i];
        EXPECT_EQ(extracted.descriptors[i].public_text, d["descriptor"].get<std::string>());
        // A null reason marks a descriptor that is scanned. The index kept with each reason is the
        // descriptor's position, and the whole lists are compared, so an extra, missing or
        // reordered skip fails.
        if (!d["reason"].is_null()) expected_skips.push_back({d["reason"].get<std::string>(), i});
    }
    EXPECT_EQ(keys.skipped, expected_skips);

    ASSERT_EQ(keys.keys.size(), expected["keys"].size());
    for (std::size_t i = 0; i < keys.keys.size(); ++i) {
        const auto& k = expected["keys"][i];
        EXPECT_EQ(keys.keys[i].address(WalletNetwork::Mainnet), k["address"].get<std::string>());
        // A null descriptor stands for a key that came from a key record of its own and not from a
        // descriptor.
        if (k["descriptor"].is_null()) {
            EXPECT_FALSE(keys.keys[i].descriptor);
        } else {
            EXPECT_EQ(keys.keys[i].descriptor, k["descriptor"].get<std::size_t>());
        }
    }
}

// Both wallets count as encrypted, which build_info can tell without unlocking them, yet neither
// can be unlocked: one has a derivation method that is not supported, the other has no master key.
// Each must name its own cause.
TEST(GeneratedWallets, UnlockFailures) {
    const WalletFile method_one = load_generated(expectations()["methodOne"]);
    EXPECT_TRUE(build_info(method_one).encrypted);
    EXPECT_EQ(build_info(method_one).network, WalletNetwork::Mainnet);
    EXPECT_EQ(unlock(method_one, text_bytes("fixture-pass")).error(),
              error::Error::Unsupported("key derivation method 1"));

    const WalletFile no_master = load_generated(expectations()["noMasterKey"]);
    // Here the crypted keys alone make the wallet encrypted.
    EXPECT_TRUE(build_info(no_master).encrypted);
    EXPECT_EQ(unlock(no_master, text_bytes("fixture-pass")).error(),
              error::Error::Corrupt("encrypted keys but no master key"));
    const auto& record = no_master.crypted_keys.at(0);
    EXPECT_EQ(crypted_secret(std::nullopt, record.encrypted_secret, record.public_key).error(),
              error::Error::Encrypted());
}

}  // namespace
}  // namespace walletdat
