/*
 * Checks how parse_records turns raw key and value pairs into a WalletFile, and how the small
 * readers beneath it behave. A set of builders assembles records byte by byte: le writes numbers,
 * var and text put a length in front, record joins a type to the rest of the key, and pair copies
 * both sides into secure buffers. The tests then separate damage that ends the parse with an exact
 * error, records that are skipped or tolerated, and fields that land in the result. The last tests
 * call the cursor readers and the checksum check directly.
 */
#include "records/records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdb/fixture_files.h"
#include "common/crypto/hash.h"

namespace {

using walletdat::BytesLess;
using walletdat::RecordPair;
using walletdat::RecordPairs;
using walletdat::WalletFile;
using walletdat::error::Error;
using walletdat::records::parse_records;
using Bytes = std::vector<std::uint8_t>;

// The left operand is taken by value, so a chain such as Bytes{253} + le(252, 2) + fill(252, 1)
// grows one copy and leaves shared constants such as pub unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes raw(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
// The length is written as a single byte, so this suits contents of at most 252 bytes. A first
// byte of 253, 254 or 255 announces a longer length form, which the cases that need one spell out
// by hand.
Bytes var(const Bytes& b) {
    return Bytes{static_cast<std::uint8_t>(b.size())} + b;
}
Bytes text(const std::string& s) {
    return var(raw(s));
}
// Lowest byte first: le(252, 2) gives FC 00. The width must not exceed 8, since shifting a 64-bit
// value by 64 or more is undefined.
Bytes le(std::uint64_t v, int width) {
    Bytes out;
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return out;
}
Bytes fill(std::size_t n, std::uint8_t b) {
    return Bytes(n, b);
}
// Copies the digest into a Bytes so that it can be appended to a record value with operator+.
Bytes hash2(const Bytes& b) {
    auto h = kesto::sha256d(b);
    return Bytes(h.begin(), h.end());
}

// Only the shape matters here: prefix 02 with 33 bytes in all, and prefix 04 with 65 for pub65.
// The malformed cases below break this pairing of prefix and length.
const Bytes pub = Bytes{0x02} + fill(32, 0x11);
const Bytes pub65 = Bytes{0x04} + fill(64, 0x22);
// Forty filler bytes with no DER structure. Records holding them are accepted below, so the parser
// takes the private key bytes as they come.
const Bytes der = fill(40, 0x33);
const Bytes id = fill(32, 0x44);

RecordPair pair(const Bytes& key, const Bytes& value) {
    return {kesto::SecureBytes(key.begin(), key.end()),
            kesto::SecureBytes(value.begin(), value.end())};
}
// The type is part of the record's key: record("key", var(pub), v) has a key of 03 'k' 'e' 'y',
// then 21 hex for the 33 bytes of pub, then pub itself.
RecordPair record(const std::string& type, const Bytes& key_rest, const Bytes& value) {
    return pair(text(type) + key_rest, value);
}

struct Fatal {
    const char* what;
    RecordPair pair;
    Error error;
};

// For these types a damaged record fails the whole parse instead of being skipped, because
// dropping it would silently lose key material, descriptors or wallet settings.
TEST(RecordRules, ADamagedRecordOfAFatalTypeEndsTheParse) {
    const Error truncated = Error::Corrupt("record is truncated");
    // A length has to use its shortest form. 252 fits in one byte, 65535 in the form opened by
    // 253, and 2^32 - 1 in the form opened by 254, so each of those cases uses a form one size too
    // large.
    const Error non_canonical = Error::Corrupt("non-canonical length in record");
    const Error malformed_key = Error::Corrupt("public key in a key record is malformed");
    // C3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte.
    const Error not_utf8 = Error::Corrupt("text in a record is not UTF-8");
    // The checksum covers different bytes for each type. For ckey it is over the encrypted secret
    // alone, so a hash of pub plus secret is wrong; for walletdescriptorkey it is over the public
    // key and then the DER bytes, so a hash of der alone is wrong. A key record may leave its
    // checksum out altogether, but a walletdescriptorkey record may not, and there the gap counts
    // as truncation.
    const Fatal cases[] = {
        {"key: public key of 34 bytes", record("key", var(fill(34, 2)), var(der)), malformed_key},
        {"key: 33 bytes starting 04", record("key", var(Bytes{4} + fill(32, 1)), var(der)),
         malformed_key},
        {"key: 65 bytes starting 02", record("key", var(Bytes{2} + fill(64, 1)), var(der)),
         malformed_key},
        {"key: public key cut short", record("key", Bytes{33, 2, 1}, var(der)), truncated},
        {"key: 253 then 252", record("key", var(pub), Bytes{253} + le(252, 2) + fill(252, 1)),
         non_canonical},
        {"key: 254 then 65535", record("key", var(pub), Bytes{254} + le(65535, 4)), non_canonical},
        {"key: 255 then 2^32 - 1", record("key", var(pub), Bytes{255} + le(0xFFFFFFFF, 8)),
         non_canonical},
        {"key: 253 with one byte", record("key", var(pub), Bytes{253, 1}), truncated},
        {"key: length past the end", record("key", var(pub), Bytes{255} + le(~0ull, 8)),
         Error::Corrupt("record length overflows")},
        {"key: DER cut short", record("key", var(pub), Bytes{40} + fill(10, 1)), truncated},
        {"key: wrong checksum", record("key", var(pub), var(der) + fill(32, 9)),
         Error::Corrupt("key record fails its checksum")},
        {"key: checksum cut short", record("key", var(pub), var(der) + fill(31, 9)), truncated},
        {"ckey: wrong checksum",
         record("ckey", var(pub), var(fill(48, 5)) + hash2(pub + fill(48, 5))),
         Error::Corrupt("encrypted key record fails its checksum")},
        {"ckey: no secret", record("ckey", var(pub), {}), truncated},
        {"mkey: no id",
         record("mkey", {}, var(fill(48, 1)) + var(fill(8, 2)) + le(0, 4) + le(25000, 4)),
         truncated},
        {"mkey: no iterations",
         record("mkey", le(1, 4), var(fill(48, 1)) + var(fill(8, 2)) + le(0, 4)), truncated},
        {"hdchain: version 2 without its internal counter",
         record("hdchain", {}, le(2, 4) + le(0, 4) + fill(20, 7)), truncated},
        {"hdchain: seed id cut short", record("hdchain", {}, le(1, 4) + le(0, 4) + fill(19, 7)),
         truncated},
        {"version of 3 bytes", record("version", {}, fill(3, 1)), truncated},
        {"minversion empty", record("minversion", {}, {}), truncated},
        {"flags of 7 bytes", record("flags", {}, fill(7, 1)), truncated},
        {"walletdescriptor: text not UTF-8",
         record("walletdescriptor", id, var(Bytes{0xC3, 0x28}) + fill(20, 0)), not_utf8},
        {"walletdescriptor: no range end",
         record("walletdescriptor", id, text("wpkh(x)") + le(1, 8) + le(0, 4) + le(0, 4)),
         truncated},
        {"walletdescriptor: id cut short",
         record("walletdescriptor", fill(31, 1), text("wpkh(x)") + fill(20, 0)), truncated},
        {"walletdescriptorkey: no checksum", record("walletdescriptorkey", id + var(pub), var(der)),
         truncated},
        {"walletdescriptorkey: wrong checksum",
         record("walletdescriptorkey", id + var(pub), var(der) + hash2(der)),
         Error::Corrupt("descriptor key record fails its checksum")},
        {"walletdescriptorkey: bad public key",
         record("walletdescriptorkey", id + var(fill(33, 5)), var(der)), malformed_key},
        {"walletdescriptorckey: no secret",
         record("walletdescriptorckey", id + var(pub), Bytes{5, 1}), truncated},
    };
    for (const Fatal& c : cases) {
        // A good record comes first, so the parse has already accepted something when it meets the
        // damaged one. The result must still be the error and not a partly filled file.
        RecordPairs pairs = {record("version", {}, le(1, 4)), c.pair};
        auto file = parse_records(pairs);
        ASSERT_FALSE(file) << c.what;
        EXPECT_EQ(file.error(), c.error) << c.what;
    }
}

struct Counted {
    const char* what;
    RecordPair pair;
    std::uint64_t recognised;
};

// A record whose type can't be read or isn't known adds nothing to recognised. One of a known,
// non-essential type adds one even when its contents don't read, but leaves no entry behind.
TEST(RecordRules, SkippedAndToleratedRecordsCountAsTheRulesSay) {
    // The first case writes the length 3 in the three-byte form 253, 3, 0. That makes the type
    // itself unreadable, so the record is skipped, although a non-canonical length further inside
    // a key record ends the parse.
    const Counted cases[] = {
        {"type with a non-canonical length",
         pair(Bytes{253, 3, 0} + raw("key") + var(pub), var(der)), 0},
        {"type cut short", pair(Bytes{10} + raw("key"), var(der)), 0},
        {"empty key", pair({}, var(der)), 0},
        {"unknown type", record("keyx", var(pub), var(der)), 0},
        {"type compared byte for byte", record("Key", var(pub), var(der)), 0},
        {"name whose label is not UTF-8", record("name", text("addr"), var(Bytes{0xFF})), 1},
        {"name whose address is cut short", record("name", Bytes{9, 'a'}, text("label")), 1},
        {"purpose without a value", record("purpose", text("addr"), {}), 1},
        {"keymeta with a bad public key",
         record("keymeta", var(fill(20, 1)), le(10, 4) + le(0, 8) + text("m/0")), 1},
        {"keymeta cut short", record("keymeta", var(pub), le(10, 4)), 1},
        {"tx", record("tx", fill(32, 1), fill(100, 2)), 1},
        {"pool with no contents", record("pool", {}, {}), 1},
        {"walletdescriptorcache", record("walletdescriptorcache", {}, {}), 1},
        {"bestblock_nomerkle", record("bestblock_nomerkle", {}, {}), 1},
    };
    for (const Counted& c : cases) {
        // Each pair is parsed alone, so recognised can only be 0 or 1. A count of 0 is still a
        // success at this level; load is what answers NotAWallet for such a file.
        auto file = parse_records({c.pair});
        ASSERT_TRUE(file) << c.what << ": " << file.error().display();
        EXPECT_EQ(file->recognised, c.recognised) << c.what;
        EXPECT_TRUE(file->names.empty() && file->purposes.empty() && file->key_paths.empty())
            << c.what;
    }
}

// A key's nested SegWit program is the key's, and not counted; every other script is, also
// one that doesn't read.
TEST(RecordRules, ScriptsOtherThanAKeysProgramAreCounted) {
    const Bytes hash = fill(20, 0x55);
    // A P2WPKH program is 00, 14 hex and a 20-byte hash, 22 bytes in all. The P2WSH program has
    // the same layout with 32 bytes, and the short one carries 19. The truncated value promises 22
    // bytes and holds two.
    const struct {
        const char* what;
        Bytes value;
        std::uint64_t counted;
    } cases[] = {
        {"a key's P2WPKH program", var(Bytes{0x00, 0x14} + hash), 0},
        {"a 2-of-2 multisig", var(Bytes{0x52, 33} + pub + Bytes{33} + pub + Bytes{0x52, 0xae}), 1},
        {"a P2WSH program", var(Bytes{0x00, 0x20} + fill(32, 1)), 1},
        {"a program one byte short", var(Bytes{0x00, 0x14} + fill(19, 1)), 1},
        {"a truncated script", Bytes{22, 0x00, 0x14}, 1},
        {"no value", {}, 1},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_records({record("cscript", hash, c.value)});
        ASSERT_TRUE(parsed) << c.what;
        EXPECT_EQ(parsed->script_count, c.counted) << c.what;
        // The record counts as recognised in every case, so script_count is a separate tally and
        // not a measure of failure.
        EXPECT_EQ(parsed->recognised, 1u) << c.what;
    }
}

// A checksum of 32 zero bytes is treated as not set rather than as a mismatch, whereas 32 bytes of
// 09 fail in the fatal cases above.
TEST(RecordRules, KeyRecordsTakeAnAbsentZeroOrCorrectChecksum) {
    RecordPairs pairs = {
        record("key", var(pub), var(der)),
        record("key", var(pub65), var(der) + fill(32, 0)),
        record("key", var(pub), var(der) + hash2(pub + der)),
        record("ckey", var(pub), var(fill(48, 5)) + hash2(fill(48, 5))),
        record("ckey", var(pub65), var(fill(48, 6))),
        record("walletdescriptorkey", id + var(pub), var(der) + hash2(pub + der)),
        record("walletdescriptorkey", id + var(pub65), var(der) + fill(32, 0)),
    };
    auto file = parse_records(pairs);
    ASSERT_TRUE(file) << file.error().display();
    EXPECT_EQ(file->recognised, 7u);
    // The first and third records share the public key pub and both are kept: this list does not
    // merge duplicates.
    ASSERT_EQ(file->keys.size(), 3u);
    EXPECT_EQ(file->keys[1].public_key, pub65);
    EXPECT_EQ(Bytes(file->keys[2].private_key.begin(), file->keys[2].private_key.end()), der);
    ASSERT_EQ(file->crypted_keys.size(), 2u);
    EXPECT_EQ(file->crypted_keys[0].encrypted_secret, fill(48, 5));
    ASSERT_EQ(file->descriptor_keys.size(), 2u);
    EXPECT_EQ(Bytes(file->descriptor_keys[0].descriptor_id.begin(),
                    file->descriptor_keys[0].descriptor_id.end()),
              id);
}

// Single values and map entries are overwritten by a later record with the same key, and bytes
// left over after the known fields are ignored.
TEST(RecordRules, FieldsLandInTheirRecordsAndTheLastValueWins) {
    // The second version record has three extra bytes, the mkey record five and the last keymeta
    // record twenty. All three must still parse, so a reader may not insist on reaching the end of
    // the value.
    RecordPairs pairs = {
        record("version", {}, le(60000, 4)),
        record("version", {}, le(169900, 4) + fill(3, 9)),
        record("minversion", {}, le(159900, 4)),
        record("flags", {}, le(0x40000000C, 8)),
        record("hdchain", {}, le(1, 4) + le(5, 4) + fill(20, 0xAA)),
        record("mkey", le(1, 4),
               var(fill(48, 1)) + var(fill(8, 2)) + le(1, 4) + le(25000, 4) + fill(5, 0)),
        record("walletdescriptor", id,
               text("wpkh(xpub/0/*)#abcdefgh") + le(1700000000, 8) + le(5, 4) + le(0xFFFFFFFF, 4) +
                   le(1000, 4)),
        record("walletdescriptorckey", id + var(pub), var(fill(48, 3))),
        record("name", text("b-address"), text("second")),
        record("name", text("a-address"), text("first")),
        record("name", text("b-address"), text("replaced")),
        record("purpose", text("a-address"), text("receive")),
        record("keymeta", var(pub), le(9, 4) + le(1, 8) + text("m/0'/9'")),
        record("keymeta", var(pub65), le(10, 4) + le(1, 8) + text("")),
        record("keymeta", var(Bytes{0x03} + fill(32, 1)),
               le(12, 4) + le(1, 8) + text("m/0'/0'/1'") + fill(20, 0)),
    };
    auto file = parse_records(pairs);
    ASSERT_TRUE(file) << file.error().display();
    // Overwritten records count as well: both version records and both for b-address are among the
    // fifteen.
    EXPECT_EQ(file->recognised, pairs.size());
    EXPECT_EQ(file->version, 169900u);
    EXPECT_EQ(file->minversion, 159900u);
    // This value needs 35 bits. A reader that took only four bytes would give 0xC.
    EXPECT_EQ(file->flags, 0x40000000Cu);
    ASSERT_TRUE(file->hd_seed_id);
    EXPECT_EQ((*file->hd_seed_id)[19], 0xAA);
    ASSERT_EQ(file->master_keys.size(), 1u);
    EXPECT_EQ(file->master_keys[0].derivation_method, 1u);
    EXPECT_EQ(file->master_keys[0].iterations, 25000u);
    EXPECT_EQ(file->master_keys[0].salt, fill(8, 2));
    ASSERT_EQ(file->descriptors.size(), 1u);
    EXPECT_EQ(file->descriptors[0].descriptor, "wpkh(xpub/0/*)#abcdefgh");
    EXPECT_EQ(file->descriptors[0].creation_time, 1700000000u);
    EXPECT_EQ(file->descriptors[0].next_index, 5);
    // Stored as FFFFFFFF and read as a signed 32-bit number.
    EXPECT_EQ(file->descriptors[0].range_start, -1);
    EXPECT_EQ(file->descriptors[0].range_end, 1000);
    ASSERT_EQ(file->descriptor_crypted_keys.size(), 1u);
    EXPECT_EQ(file->descriptor_crypted_keys[0].public_key, pub);
    EXPECT_EQ(file->names, (std::map<std::string, std::string>{{"a-address", "first"},
                                                               {"b-address", "replaced"}}));
    EXPECT_EQ(file->purposes.at("a-address"), "receive");
    // Of the three keymeta records only the one of version 12 gives a path. Version 9 is passed
    // over although path text follows, and the version 10 record has an empty path.
    EXPECT_EQ(file->key_paths,
              (std::map<Bytes, std::string, BytesLess>{{Bytes{0x03} + fill(32, 1), "m/0'/0'/1'"}}));
}

// The key starting 03 is put before the one starting 02, so a result sorted by public key would
// fail.
TEST(RecordRules, ListsKeepTheOrderOfThePairs) {
    const Bytes second = Bytes{0x03} + fill(32, 0x01);
    auto file =
        parse_records({record("key", var(second), var(der)), record("key", var(pub), var(der))});
    ASSERT_TRUE(file);
    ASSERT_EQ(file->keys.size(), 2u);
    EXPECT_EQ(file->keys[0].public_key, second);
    EXPECT_EQ(file->keys[1].public_key, pub);
}

TEST(FieldReaders, AFailedReadLeavesTheCursorWhereItWas) {
    // The length 252 is written in the three-byte form, which is refused. The three bytes have
    // been looked at by then, yet the position must be 0 again so that a caller sees an untouched
    // cursor.
    const Bytes bytes = Bytes{253, 252, 0} + fill(10, 1);
    walletdat::records::Cursor cursor{bytes, 0};
    EXPECT_FALSE(walletdat::records::read_var_bytes(cursor));
    EXPECT_EQ(cursor.position, 0u);
    const Bytes short_text = Bytes{3, 'a', 'b'};
    walletdat::records::Cursor text_cursor{short_text, 0};
    EXPECT_FALSE(walletdat::records::read_string(text_cursor));
    EXPECT_EQ(text_cursor.position, 0u);
    // Four bytes and then eight: after both reads the cursor stands at 12, the end, and the failed
    // third read leaves it there.
    const Bytes number = le(0x01020304, 4) + le(7, 8);
    walletdat::records::Cursor number_cursor{number, 0};
    EXPECT_EQ(*walletdat::records::read_u32(number_cursor), 0x01020304u);
    EXPECT_EQ(*walletdat::records::read_u64(number_cursor), 7u);
    EXPECT_FALSE(walletdat::records::read_u32(number_cursor));
    EXPECT_EQ(number_cursor.position, 12u);
}

TEST(RecordChecksums, ThePartsAreJoinedBeforeHashing) {
    const Bytes a = raw("public"), b = raw("private");
    const Bytes digest = hash2(a + b);
    // The spans only point into a and b, so both vectors have to outlive the checks.
    const std::span<const std::uint8_t> parts[] = {a, b};
    std::array<std::uint8_t, 32> stored{};
    std::copy(digest.begin(), digest.end(), stored.begin());
    EXPECT_TRUE(walletdat::records::verify_record_checksum(parts, stored, "key"));
    // One flipped bit is enough to fail. The last argument below supplies the words in front of
    // "record fails its checksum" in the error.
    stored[0] ^= 1;
    auto failed = walletdat::records::verify_record_checksum(parts, stored, "descriptor key");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(),
              "The wallet file is damaged: descriptor key record fails its checksum.");
}

}  // namespace
