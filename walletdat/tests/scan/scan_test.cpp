/*
 * Checks how keys_for_scan turns a wallet's extracted keys and descriptors into the list of keys
 * to scan for, with a reason for each descriptor it skips. The Wallet fixture holds one account
 * key and one plain key, and its with methods wrap descriptor texts, prepared against the ring of
 * both secrets, into an Extracted. The tests then look at the number and order of the derived
 * keys, the labels each key carries (descriptor, child, change and kind), and the skip reasons.
 * The gap passed in sets how far a wildcard chain runs beyond the indexes already used.
 */
#include "scan/scan.h"

#include <gtest/gtest.h>

#include <set>

#include "descriptor/descriptor_fixtures.h"

namespace walletdat {
namespace {

using testing::account;
using testing::prepare;
using testing::ring_of;
using testing::secret_from_hex;

// A secret for descriptors that spell out a key instead of deriving it from the account's extended
// key.
const Secret plain_value =
    secret_from_hex("e8fbcd77ff32d8be5dffe7cd951518340cae3a9a6acdbe9eeb7ee4f283f8348e");

// The members are initialised in the order declared, and the later ones are computed from key, so
// key has to stay first.
struct Wallet {
    bip32::ExtendedPrivKey key = account(84);
    std::string xpub = key.to_xpub_string();
    // The same key as if found 254 levels down: two more steps pass BIP 32's limit.
    std::string deep_xpub = [this] {
        bip32::ExtendedPrivKey deep = key;
        deep.depth = 254;
        return deep.to_xpub_string();
    }();
    // The same secret in both public key forms, 33 and 65 bytes. Tests that use one or the other
    // therefore differ in encoding alone.
    std::string hex33 = kesto::hex_encode(*public_key_bytes(plain_value, true));
    std::string hex65 = kesto::hex_encode(*public_key_bytes(plain_value, false));
    // Only these two secrets are known. A descriptor on any other key, such as that of
    // account(49), is skipped for want of a private key.
    descriptor::KeyRing ring = ring_of({key.secret, plain_value});

    Extracted with(std::vector<ExtractedDescriptor> descriptors) const {
        Extracted extracted;
        extracted.descriptors = std::move(descriptors);
        return extracted;
    }
    // Prepares each text against the fixture's ring without giving a next index or range end.
    // Tests that depend on those bounds build the vector themselves and use the other overload.
    Extracted with(std::initializer_list<std::string> texts) const {
        std::vector<ExtractedDescriptor> descriptors;
        for (const std::string& text : texts) descriptors.push_back(prepare(text, ring));
        return with(std::move(descriptors));
    }
};

// Unless there is exactly one skip, the answer is a count such as "(0 skips)". That equals none of
// the expected reasons, so the comparison fails with a readable message.
std::string reason_of(const ScanKeys& keys) {
    return keys.skipped.size() == 1 ? keys.skipped[0].reason
                                    : '(' + std::to_string(keys.skipped.size()) + " skips)";
}

// The count that a file is refused by before any derivation is the number of keys derived.
TEST(KeysForScan, AreCountedAsDerived) {
    const Wallet w;
    const auto with_range = [&](const std::string& text, std::int32_t next_index,
                                std::int32_t range_end) {
        return prepare(text, w.ring, next_index, range_end);
    };
    struct Case {
        const char* name;
        Extracted extracted;
        std::uint32_t gap;
    };
    // A compressed key gives three scan keys and an uncompressed one gives one, so four are
    // expected.
    Extracted legacy;
    legacy.keys.push_back(
        {*public_key_bytes(plain_value, true), std::nullopt, plain_value, true, false});
    legacy.keys.push_back(
        {*public_key_bytes(plain_value, false), std::nullopt, plain_value, false, false});
    // The chains are 0 and 1 of the same account key, but the kinds differ, so neither covers the
    // other and each descriptor also derives its sibling. The origin in brackets on the first does
    // not change what is derived.
    std::vector<ExtractedDescriptor> both_chains;
    both_chains.push_back(with_range("wpkh([d34db33f/84h/0h/0h]" + w.xpub + "/0/*)", 5, 1000));
    both_chains.push_back(with_range("pkh(" + w.xpub + "/1/*)", 0, 7));
    // With a gap of 3 the first chain has 3 + 3 = 6 children, its covered sibling 2 + 3 = 5, and
    // the repeat of the first chain 3. The hardened chain has 4 + 3 = 7 and no sibling. The two
    // fixed keys add one each, and the last two descriptors are skipped, which makes 23.
    std::vector<ExtractedDescriptor> mixed;
    mixed.push_back(with_range("wpkh(" + w.xpub + "/0/*)", 3, 0));
    mixed.push_back(with_range("wpkh(" + w.xpub + "/1/*)", 0, 2));
    mixed.push_back(with_range("wpkh(" + w.xpub + "/0/*)", 0, 0));
    mixed.push_back(with_range("tr(" + w.xpub + "/0h/*h)", 0, 4));
    mixed.push_back(with_range("sh(wpkh(" + w.xpub + "/5))", 0, 0));
    mixed.push_back(with_range("pkh(" + w.hex65 + ")", 0, 0));
    mixed.push_back(with_range("wsh(pk(" + w.hex33 + "))", 0, 0));
    // An empty ring leaves this descriptor without a private key, so the count has to leave it out
    // just as the derivation does.
    mixed.push_back(prepare("wpkh(" + w.xpub + "/0/*)", descriptor::KeyRing{}));
    Case cases[] = {
        {"legacy keys", std::move(legacy), 20},
        {"two chains", w.with(std::move(both_chains)), 50},
        {"covered, repeated, hardened, single, plain and skipped", w.with(std::move(mixed)), 3},
        {"nothing", Extracted{}, 1},
    };
    for (const Case& c : cases) {
        const ScanKeys keys = c.extracted.keys_for_scan(c.gap);
        // The two are computed separately, so a change to the rules for siblings, bounds or skips
        // has to reach both.
        EXPECT_EQ(c.extracted.scan_key_count(c.gap), keys.keys.size()) << c.name;
    }
    // Each chain with its sibling: children 0 to 1049 of one pair, 0 to 56 of the other.
    EXPECT_EQ(cases[1].extracted.scan_key_count(50), 2u * 1050 + 2u * 57);
}

// An uncompressed key gets no SegWit kinds, because SegWit key hashes are defined for compressed
// keys only.
TEST(KeysForScan, LegacyKeysGiveThreeKindsWhenCompressed) {
    Extracted extracted;
    extracted.keys.push_back(
        {*public_key_bytes(plain_value, true), std::nullopt, plain_value, true, false});
    extracted.keys.push_back(
        {*public_key_bytes(plain_value, false), std::nullopt, plain_value, false, false});
    const auto result = extracted.keys_for_scan(20);
    ASSERT_EQ(result.keys.size(), 4u);
    // The order is part of what is checked: the three kinds of the first key, then the single kind
    // of the second.
    const AddressKind kinds[] = {AddressKind::P2pkh, AddressKind::P2shP2wpkh, AddressKind::P2wpkh,
                                 AddressKind::P2pkh};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(result.keys[i].kind, kinds[i]);
        // A legacy key comes from no descriptor and no derivation, so these two stay empty and
        // change stays false.
        EXPECT_FALSE(result.keys[i].descriptor);
        EXPECT_FALSE(result.keys[i].child);
        EXPECT_FALSE(result.keys[i].change);
        EXPECT_EQ(result.keys[i].secret, plain_value);
    }
    EXPECT_EQ(result.keys[3].public_key.size(), 65u);
    EXPECT_FALSE(result.keys[3].compressed);
}

TEST(KeysForScan, SkipReasons) {
    const Wallet w;
    // 2147483648 is 2^31, the first index that would run into the hardened range, and 4294967300
    // is 2^32 + 4, which would wrap to a plausible 4 in 32 bits. Cutting the first two digits from
    // hex33 leaves an x-only key, which tr accepts but wpkh does not. Steps such as 1aa and 0f
    // begin with valid digits, so the whole step must be read and not just its start.
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"wsh(pkh(" + w.xpub + "))",
         "only pkh, wpkh, sh(wpkh) and key-path tr descriptors are derived"},
        {"sh(pkh(" + w.xpub + "))",
         "only pkh, wpkh, sh(wpkh) and key-path tr descriptors are derived"},
        {"wpkh(", "only pkh, wpkh, sh(wpkh) and key-path tr descriptors are derived"},
        {"tr(" + w.xpub + ",{pk(" + w.hex33 + ")})",
         "script trees and multi-key descriptors are not derived"},
        {"wpkh(" + w.xpub + "/<0;1>/*)", "multipath descriptors are not derived"},
        {"wpkh([73c5da0a/84h" + w.xpub + "/0/*)", "unterminated key origin"},
        {"wpkh(" + w.hex33.substr(2) + ")", "unrecognised key"},
        {"wpkh()", "unrecognised key"},
        {"wpkh(" + w.xpub.substr(0, 100) + ")", "unrecognised key"},
        {"wpkh([aaaaaaaa][aaaaaaaa]" + w.xpub + ")", "unrecognised key"},
        {"wpkh(" + w.xpub + "/0//*)", "bad derivation step"},
        {"wpkh(" + w.xpub + "/2147483648)", "bad derivation step"},
        {"wpkh(" + w.xpub + "/4294967300)", "bad derivation step"},
        {"wpkh(" + w.xpub + "/1aa)", "bad derivation step"},
        {"wpkh(" + w.xpub + "/+)", "bad derivation step"},
        {"wpkh(" + w.xpub + "/-1)", "bad derivation step"},
        {"wpkh(" + w.xpub + "/0f)", "bad derivation step"},
        {"wpkh(" + w.xpub + "/0/*/)", "wildcard is not last in the path"},
        {"wpkh(" + w.xpub + "/*/0)", "wildcard is not last in the path"},
        {"wpkh(" + w.hex33 + "/0)", "derivation from a plain key"},
        {"wpkh(" + w.hex33 + "/*)", "derivation from a plain key"},
        {"wpkh(" + w.hex65 + ")", "uncompressed key in a segwit descriptor"},
        {"tr(" + w.hex65 + ")", "uncompressed key in a segwit descriptor"},
        {"wpkh(" + account(49).to_xpub_string() + "/0/*)", "no private key in the wallet"},
        {"wpkh(" + w.deep_xpub + "/0/*)", "the derivation passes BIP 32's depth limit of 255"},
        {"pkh(" + w.deep_xpub + "/0/1)", "the derivation passes BIP 32's depth limit of 255"},
    };
    for (const auto& c : cases) {
        const auto result = w.with({c.text}).keys_for_scan(2);
        EXPECT_TRUE(result.keys.empty()) << c.text;
        EXPECT_EQ(reason_of(result), c.reason) << c.text;
        // EXPECT does not stop the test, so without this guard a missing skip would lead to
        // reading an empty list.
        if (!result.skipped.empty()) {
            EXPECT_EQ(result.skipped[0].descriptor, 0u);
        }
    }
}

TEST(KeysForScan, Bip380KeyExpressionsParse) {
    const auto vectors = testing::read_vectors("bip380-vectors.json");
    const Wallet w;
    for (const auto& c : vectors["valid_key_expressions"]) {
        // pkh takes compressed and uncompressed keys alike. In wpkh an uncompressed key would be
        // skipped for its form, and the reason would no longer show that the expression had
        // parsed.
        const std::string text = "pkh(" + c["string"].get<std::string>() + ")";
        const auto result = w.with({text}).keys_for_scan(1);
        // Parsed, but the ring holds none of these keys.
        EXPECT_EQ(reason_of(result), "no private key in the wallet") << text;
    }
}

TEST(KeysForScan, WildcardChainsAndTheirSibling) {
    const Wallet w;
    std::vector<ExtractedDescriptor> alone;
    alone.push_back(prepare("wpkh([73c5da0a/84h/0h/0h]" + w.xpub + "/0/*)", w.ring, 5, 1000));
    auto result = w.with(std::move(alone)).keys_for_scan(50);
    ASSERT_EQ(result.keys.size(), 2100u);
    EXPECT_TRUE(result.skipped.empty());
    for (std::size_t i = 0; i < 2100; ++i) {
        const ScanKey& key = result.keys[i];
        // The whole receiving chain comes first and then the whole change chain, so i = 1050 is
        // child 0 of the sibling.
        ASSERT_EQ(key.child, i % 1050);
        EXPECT_EQ(key.change, i >= 1050);
        EXPECT_EQ(key.descriptor, 0u);
        EXPECT_TRUE(key.compressed);
        EXPECT_EQ(key.kind, AddressKind::P2wpkh);
    }
    // The last key has to equal a direct derivation of 1/1049 from the account key, which shows
    // that the sibling replaces the step before the wildcard.
    const std::uint32_t last_change[] = {1, 1049};
    const auto expected = w.key.derive_path(last_change);
    EXPECT_EQ(result.keys.back().secret, expected->secret);
    EXPECT_EQ(result.keys.back().public_key, *public_key_bytes(expected->secret, true));

    std::vector<ExtractedDescriptor> pair;
    pair.push_back(prepare("wpkh(" + w.xpub + "/0/*)", w.ring, 5, 1000));
    pair.push_back(prepare("wpkh(" + w.xpub + "/1/*)", w.ring, 0, 10));
    result = w.with(std::move(pair)).keys_for_scan(50);
    // The second descriptor now covers the change chain itself, with its own bounds: 10 + 50 = 60
    // children in place of a copied 1050.
    ASSERT_EQ(result.keys.size(), 1050u + 60u);
    EXPECT_FALSE(result.keys[1049].change);
    EXPECT_TRUE(result.keys[1050].change);
    EXPECT_EQ(result.keys[1050].descriptor, 1u);

    // Two identical descriptors: the first claims the sibling chain.
    result = w.with({"wpkh(" + w.xpub + "/0/*)", "wpkh(" + w.xpub + "/0/*)"}).keys_for_scan(3);
    // Three children of the first chain, three of its sibling and three of the repeat. The repeat
    // adds no second sibling.
    ASSERT_EQ(result.keys.size(), 9u);
    EXPECT_EQ(result.keys[8].descriptor, 1u);
    EXPECT_FALSE(result.keys[8].change);

    // Another kind on the same key does not cover the chain: each derives both.
    result = w.with({"wpkh(" + w.xpub + "/0/*)", "pkh(" + w.xpub + "/1/*)"}).keys_for_scan(3);
    EXPECT_EQ(result.keys.size(), 12u);
}

TEST(KeysForScan, WildcardBounds) {
    const Wallet w;
    // The number of children is the largest of next_index, range_end and 0, plus the gap, and at
    // most 100000. So -3 and -1 with a gap of 20 give 20, and 7 and 3 in either order with a gap
    // of 2 give 9. In the last case the sum exceeds a signed 32-bit number and has to end at the
    // cap.
    const struct {
        std::int32_t next_index;
        std::int32_t range_end;
        std::uint32_t gap;
        std::size_t children;
    } cases[] = {
        {-3, -1, 20, 20}, {0, 0, 1, 1}, {7, 3, 2, 9}, {3, 7, 2, 9}, {2147483647, 5, 1000, 100000},
    };
    for (const auto& c : cases) {
        std::vector<ExtractedDescriptor> one;
        // The wildcard follows the key directly. There is no step before it to swap, so no sibling
        // is added and the keys equal the children.
        one.push_back(prepare("wpkh(" + w.xpub + "/*)", w.ring, c.next_index, c.range_end));
        EXPECT_EQ(w.with(std::move(one)).keys_for_scan(c.gap).keys.size(), c.children)
            << c.next_index << " " << c.range_end;
    }
}

TEST(KeysForScan, HardenedStepsAndWildcards) {
    const Wallet w;
    auto result = w.with({"wpkh(" + w.xpub + "/0h/*)"}).keys_for_scan(2);
    ASSERT_EQ(result.keys.size(), 2u);  // no sibling for a hardened last step

    // h and ' mean the same. The two descriptors derive the same two keys, and both sets are kept.
    result = w.with({"wpkh(" + w.xpub + "/*h)", "wpkh(" + w.xpub + "/*')"}).keys_for_scan(2);
    ASSERT_EQ(result.keys.size(), 4u);
    const auto hardened_one = w.key.derive_child(bip32::hardened + 1);
    // child holds the index without the hardened offset, although the secret is derived with it.
    EXPECT_EQ(result.keys[1].child, 1u);
    EXPECT_EQ(result.keys[1].secret, hardened_one->secret);
    EXPECT_EQ(result.keys[3].secret, hardened_one->secret);

    // A step may carry a plus sign and a capital H. A plus sign alone is among the bad steps
    // above.
    result = w.with({"wpkh(" + w.xpub + "/+5H/*)"}).keys_for_scan(1);
    const std::uint32_t path[] = {bip32::hardened + 5, 0};
    EXPECT_EQ(result.keys.at(0).secret, w.key.derive_path(path)->secret);
}

TEST(KeysForScan, FixedPathsDeriveOneKey) {
    const Wallet w;
    const auto result = w.with({"wpkh(" + w.xpub + ")", "pkh(" + w.xpub + "/1)",
                                "sh(wpkh(" + w.xpub + "/0/1h/1h))"})
                            .keys_for_scan(20);
    ASSERT_EQ(result.keys.size(), 3u);
    EXPECT_EQ(result.keys[0].secret, w.key.secret);
    EXPECT_FALSE(result.keys[0].change);
    EXPECT_FALSE(result.keys[0].child);
    // A fixed path whose last step is a plain 1 is labelled as change.
    EXPECT_TRUE(result.keys[1].change);
    EXPECT_EQ(result.keys[1].kind, AddressKind::P2pkh);
    EXPECT_EQ(result.keys[1].secret, w.key.derive_child(1)->secret);
    EXPECT_FALSE(result.keys[2].change);  // 1h is not 1
    EXPECT_EQ(result.keys[2].kind, AddressKind::P2shP2wpkh);
}

TEST(KeysForScan, PlainKeys) {
    const Wallet w;
    // An odd y gives the compressed form the prefix 03. An x-only key drops that byte, so finding
    // this secret from the text in tr shows that the match does not depend on the parity.
    const Secret odd = testing::secret_with_odd_y();
    const auto odd_key = *public_key_bytes(odd, true);
    descriptor::KeyRing ring = ring_of({plain_value, odd});
    const std::string x_only = kesto::hex_encode(ByteView(odd_key).subspan(1));
    std::vector<ExtractedDescriptor> descriptors;
    for (const std::string& text :
         {"pkh(" + w.hex65 + ")", "tr(" + x_only + ")", "wpkh(" + w.hex33 + ")",
          "wpkh(" + x_only + ")",
          "pkh(" + std::string(encode_wif(plain_value, false, false).view()) + ")"})
        descriptors.push_back(prepare(text, ring));
    const auto result = w.with(std::move(descriptors)).keys_for_scan(5);
    ASSERT_EQ(result.keys.size(), 4u);
    EXPECT_EQ(result.keys[0].public_key.size(), 65u);
    EXPECT_FALSE(result.keys[0].compressed);
    EXPECT_EQ(result.keys[1].public_key, odd_key);
    EXPECT_EQ(result.keys[1].kind, AddressKind::P2tr);
    EXPECT_EQ(result.keys[2].kind, AddressKind::P2wpkh);
    EXPECT_EQ(result.keys[3].public_key, *public_key_bytes(plain_value, false));
    // The descriptor number is the position in the input. The skipped fourth text keeps number 3,
    // so the WIF key is fourth in the result but belongs to descriptor 4.
    EXPECT_EQ(result.keys[3].descriptor, 4u);
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0], (ScanSkip{"unrecognised key", 3}));
}

TEST(KeysForScan, WhiteSpaceAndChecksumsDoNotMatter) {
    const Wallet w;
    const std::string body = "wpkh(" + w.xpub + "/0)";
    for (const std::string& text : {"  " + body + "\n", body + "#wrongsum", body + "#", body}) {
        std::vector<ExtractedDescriptor> one;
        // The keys are prepared from the clean body and only the text is replaced afterwards, so
        // keys_for_scan alone has to cope with the blanks and the checksum. A wrong checksum is no
        // reason to skip here.
        ExtractedDescriptor prepared = prepare(body, w.ring);
        prepared.public_text = text;
        one.push_back(std::move(prepared));
        EXPECT_EQ(w.with(std::move(one)).keys_for_scan(1).keys.size(), 1u) << text;
    }
}

TEST(KeysForScan, ManySingleKeyDescriptors) {
    // Coverage and matching scale with the number of descriptors, not its square.
    const Wallet w;
    std::vector<ExtractedDescriptor> descriptors;
    for (int i = 0; i < 2000; ++i) {
        ExtractedDescriptor d;
        d.public_text = "wpkh(" + w.xpub + "/0/" + std::to_string(i) + ")";
        // The matching key is attached directly, so no ring is searched while the 2000 descriptors
        // are built.
        d.extended_keys.push_back(w.key);
        descriptors.push_back(std::move(d));
    }
    const auto result = w.with(std::move(descriptors)).keys_for_scan(1);
    ASSERT_EQ(result.keys.size(), 2000u);
    EXPECT_EQ(result.keys[1999].descriptor, 1999u);
}

}  // namespace
}  // namespace walletdat
