/*
 * Checks the Berkeley DB reader from four sides: whole generated files against their manifest, a
 * good file with one thing patched at a time, images built page by page, and a counting file that
 * shows how much is read and kept. Byte patches use little-endian helpers with fixed offsets,
 * while built shapes go through the image builder and so run in both byte orders. Refusals are
 * compared as whole errors, message included, so changing a message or the order of the reader's
 * checks can fail a test here.
 */
#include "bdb/reader.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "bdb/fixture_files.h"
#include "bdb/image_builder.h"
#include "common/crypto/hash.h"
#include "common/encoding/hex.h"

namespace {

using walletdat::RecordPairs;
using walletdat::bdb::read_records;
using walletdat::error::Error;
using Bytes = std::vector<std::uint8_t>;

// Built from iterators rather than a C string, so zero bytes inside a key or value are kept.
std::string text_of(const kesto::SecureBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The generator's digest of a set of pairs: SHA-256 over the pairs sorted by key, each side
// as a little-endian u32 length and its bytes.
std::string sorted_digest(const RecordPairs& pairs) {
    // Sorting pointers leaves the caller's pairs in place and avoids copying them. The sort makes
    // the digest independent of the order in which the reader returns pairs.
    std::vector<const walletdat::RecordPair*> sorted;
    for (const auto& pair : pairs) sorted.push_back(&pair);
    // Pairs with equal keys have no fixed order under std::sort, so the digest is well defined
    // just for distinct keys.
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) {
        return std::ranges::lexicographical_compare(a->key, b->key);
    });
    kesto::Sha256 hash;
    auto write_side = [&](const kesto::SecureBytes& side) {
        // The length in front of each side keeps the boundaries in the digest: without it, key
        // "ab" with value "c" would hash the same as key "a" with value "bc". A side of 30720
        // bytes, 0x7800, gets the prefix 00 78 00 00.
        auto n = static_cast<std::uint32_t>(side.size());
        const std::uint8_t length[4] = {
            static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
        hash.write(length);
        hash.write(side);
    };
    for (auto* pair : sorted) {
        write_side(pair->key);
        write_side(pair->value);
    }
    return kesto::hex_encode(hash.finish());
}

// The manifest drives the loop, so a newly generated Berkeley DB file is covered without a change
// here. The digest ignores order; the next test is the one that compares order.
TEST(BdbGeneratedFiles, EveryPageSizeAndByteOrderGivesTheStoredPairs) {
    for (const auto& fixture : generated_manifest()) {
        if (fixture["storage"] != "berkeleyDb") continue;
        std::string name = fixture["file"];
        auto pairs = read_records(generated_file(name));
        // Stops the test at the first unreadable file, since the lines below use the pairs. The
        // two EXPECTs let the loop go on to the next file.
        ASSERT_TRUE(pairs) << name << ": " << pairs.error().display();
        EXPECT_EQ(pairs->size(), fixture["pairs"].get<std::size_t>()) << name;
        EXPECT_EQ(sorted_digest(*pairs), fixture["sortedPairsSha256"].get<std::string>()) << name;
    }
}

TEST(BdbGeneratedFiles, BigEndianFilesGiveThePairsOfLittleEndianOnesInTheSameOrder) {
    for (auto [little, big] : {std::pair{"standard-le-4096.dat", "standard-be-4096.dat"},
                               std::pair{"deep-le-512.dat", "deep-be-512.dat"}}) {
        auto from_little = read_records(generated_file(little));
        auto from_big = read_records(generated_file(big));
        ASSERT_TRUE(from_little && from_big) << little;
        // Compares the pairs as a sequence, without sorting, so a walk that visited pages in
        // another order would fail even with the same pairs.
        EXPECT_TRUE(*from_little == *from_big) << little;
    }
}

// 30 * 1024 is 30720 bytes, and a 4096-byte page holds 4070 behind its header. Seven pages give
// 28490 bytes, too few, so the value needs eight: pages 4 to 11 of this file.
TEST(BdbGeneratedFiles, AThirtyKilobyteValueComesWholeFromItsOverflowChain) {
    auto pairs = read_records(generated_file("standard-le-4096.dat"));
    ASSERT_TRUE(pairs);
    auto big = std::find_if(pairs->begin(), pairs->end(),
                            [](const auto& p) { return p.value.size() == 30 * 1024; });
    ASSERT_NE(big, pairs->end());
    // Keys start with a length byte and a type name, here 2 and "tx".
    EXPECT_EQ(text_of(big->key).substr(0, 3), "\x02tx");
}

TEST(BdbGeneratedFiles, TrailingBytesShorterThanAPageAreIgnored) {
    Bytes image = generated_file("standard-le-4096.dat");
    auto expected = read_records(image);
    // 4095 is the longest tail that doesn't make another page. One byte more would count as a
    // page, and the last page number in the metadata would no longer match the file.
    image.resize(image.size() + 4095, 0xAB);
    auto pairs = read_records(image);
    ASSERT_TRUE(pairs && expected);
    EXPECT_TRUE(*pairs == *expected);
}

// Patches of a good little-endian file with 4 KiB pages: page 0 the outer metadata, 1 the
// outer root, 2 the sub-database's metadata, 3 its root leaf, 4 to 11 one overflow chain.
void put32(Bytes& image, std::size_t at, std::uint32_t value) {
    // Little-endian whatever the image is, so it suits the little-endian fixture and not the
    // big-endian one.
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void put16(Bytes& image, std::size_t at, std::uint16_t value) {
    image[at] = static_cast<std::uint8_t>(value);
    image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
// The shift binds tighter than the or, so this is the low byte plus the high byte times 256: bytes
// F4 01 give 0x01F4, or 500.
std::uint16_t get16(const Bytes& image, std::size_t at) {
    return static_cast<std::uint16_t>(image[at] | image[at + 1] << 8);
}
// Page n of the patched fixture starts at n * P, so a field at offset k of that page is at n * P +
// k.
constexpr std::size_t P = 4096;
// Offset of item i of page n.
std::size_t item(const Bytes& image, std::size_t page, std::size_t i) {
    // The offset table starts at byte 26 of a page with two bytes an entry, and its entries count
    // from the page's start. For item 1 of page 1 the entry is read at 4096 + 28 and 4096 is added
    // to it.
    return page * P + get16(image, page * P + 26 + 2 * i);
}

// patch changes a copy of the good image in place and may resize it; error is what the reader must
// then return.
struct Refusal {
    const char* what;
    std::function<void(Bytes&)> patch;
    Error error;
};

// A patch may break more than one rule, and the expected error is the one the reader reports
// first. Page size 65536, for example, is a valid size, but the fixture has 12 pages of 4096
// bytes, 49152 in all, so it fails as shorter than one page.
TEST(BdbRefusals, EachStructuralCheckOfAPatchedFileGivesItsError) {
    // Several values sit right at a limit. Page 12 is the first past the end, as the last is 11.
    // An overflow length of 4071 ends at 26 + 4071 = 4097, one byte past the page. A count of 49
    // is one less than the root leaf's 50 items. Type 0x85 is kind 5 with the deleted mark,
    // showing that a deleted item's kind is checked too.
    const Refusal refusals[] = {
        {"shorter than 16 bytes", [](Bytes& b) { b.resize(15); }, Error::NotAWallet()},
        {"no B-tree magic at 12", [](Bytes& b) { b[12] = 0x63; }, Error::NotAWallet()},
        {"metadata page under 512 bytes", [](Bytes& b) { b.resize(511); }, Error::NotAWallet()},
        {"outer metadata page number", [](Bytes& b) { put32(b, 8, 1); },
         Error::Corrupt("metadata page number mismatch")},
        {"version 8", [](Bytes& b) { put32(b, 16, 8); },
         Error::Unsupported("Berkeley DB B-tree version 8")},
        {"page size 1000", [](Bytes& b) { put32(b, 20, 1000); },
         Error::Corrupt("bad page size 1000")},
        {"page size 131072", [](Bytes& b) { put32(b, 20, 131072); },
         Error::Corrupt("bad page size 131072")},
        {"page size 256", [](Bytes& b) { put32(b, 20, 256); }, Error::Corrupt("bad page size 256")},
        {"metadata page type", [](Bytes& b) { b[25] = 8; },
         Error::Corrupt("metadata page has the wrong type")},
        {"flags 0x21", [](Bytes& b) { put32(b, 48, 0x21); },
         Error::Unsupported("Berkeley DB flags 0x21 (a wallet has only sub-databases, 0x20)")},
        {"flags 0", [](Bytes& b) { put32(b, 48, 0); },
         Error::Unsupported("Berkeley DB flags 0x0 (a wallet has only sub-databases, 0x20)")},
        {"shorter than one page", [](Bytes& b) { put32(b, 20, 65536); },
         Error::Corrupt("file is shorter than one page")},
        {"last page too high", [](Bytes& b) { put32(b, 32, 12); },
         Error::Corrupt("last page number does not match the file size")},
        {"one page more in the file", [](Bytes& b) { b.resize(b.size() + P); },
         Error::Corrupt("last page number does not match the file size")},
        {"built-in encryption", [](Bytes& b) { b[24] = 1; },
         Error::Unsupported("Berkeley DB built-in encryption")},
        {"last page's log offset 0", [](Bytes& b) { put32(b, 11 * P + 4, 0); }, Error::InUse()},
        {"a page's log file 1", [](Bytes& b) { put32(b, 3 * P, 1); }, Error::InUse()},
        {"outer root past the end", [](Bytes& b) { put32(b, 88, 40); },
         Error::Corrupt("page 40 is beyond the end of the file")},
        {"outer root page number", [](Bytes& b) { put32(b, P + 8, 7); },
         Error::Corrupt("page 1 has the wrong page number")},
        {"outer root level 0", [](Bytes& b) { b[P + 24] = 0; },
         Error::Corrupt("page 1 has a bad B-tree level")},
        {"outer root type", [](Bytes& b) { b[P + 25] = 3; },
         Error::Corrupt("unexpected outer root page type")},
        {"outer root with 4 items", [](Bytes& b) { put16(b, P + 20, 4); },
         Error::Corrupt("unexpected number of entries in the outer root page")},
        {"name on overflow pages",
         [](Bytes& b) {
             // Points the first entry of the outer root's offset table at byte 200 of that page,
             // so the name is now read from there.
             put16(b, P + 26, 200);
             // The kind is the third byte of an item, here 200 + 2. Kind 3 is an overflow
             // reference, so the name is no longer inline.
             b[P + 202] = 3;
         },
         Error::Corrupt("sub-database name is not inline")},
        {"name \"Main\"", [](Bytes& b) { b[item(b, 1, 0) + 3] = 'M'; },
         Error::Corrupt("unexpected sub-database name")},
        {"page number of 3 bytes", [](Bytes& b) { put16(b, item(b, 1, 1), 3); },
         Error::Corrupt("sub-database page number has an unexpected length")},
        {"sub-database past the end", [](Bytes& b) { b[item(b, 1, 1) + 6] = 12; },
         Error::Corrupt("sub-database page is beyond the end of the file")},
        {"sub-database page number", [](Bytes& b) { put32(b, 2 * P + 8, 3); },
         Error::Corrupt("metadata page number mismatch")},
        {"sub-database magic", [](Bytes& b) { put32(b, 2 * P + 12, 0x00061561); },
         Error::NotAWallet()},
        {"sub-database version", [](Bytes& b) { put32(b, 2 * P + 16, 10); },
         Error::Unsupported("Berkeley DB B-tree version 10")},
        {"sub-database page size", [](Bytes& b) { put32(b, 2 * P + 20, 8192); },
         Error::Corrupt("sub-database page size differs")},
        {"sub-database last page", [](Bytes& b) { put32(b, 2 * P + 32, 12); },
         Error::Corrupt("sub-database last page is beyond the file")},
        {"sub-database encryption", [](Bytes& b) { b[2 * P + 24] = 1; },
         Error::Unsupported("Berkeley DB built-in encryption")},
        {"tree root past the end", [](Bytes& b) { put32(b, 2 * P + 88, 200); },
         Error::Corrupt("page 200 is beyond the end of the file")},
        {"tree root is an overflow page", [](Bytes& b) { put32(b, 2 * P + 88, 4); },
         Error::Corrupt("unexpected page type 7 in the B-tree")},
        {"leaf page number", [](Bytes& b) { put32(b, 3 * P + 8, 4); },
         Error::Corrupt("page 3 has the wrong page number")},
        {"leaf level 0", [](Bytes& b) { b[3 * P + 24] = 0; },
         Error::Corrupt("page 3 has a bad B-tree level")},
        {"leaf of type 13", [](Bytes& b) { b[3 * P + 25] = 13; },
         Error::Corrupt("unexpected page type 13 in the B-tree")},
        {"leaf with an odd count", [](Bytes& b) { put16(b, 3 * P + 20, 49); },
         Error::Corrupt("leaf page has an odd number of records")},
        {"leaf item of kind 2", [](Bytes& b) { b[item(b, 3, 0) + 2] = 2; },
         Error::Corrupt("unknown record type 2 on a leaf page")},
        {"deleted leaf item of kind 5", [](Bytes& b) { b[item(b, 3, 0) + 2] = 0x85; },
         Error::Corrupt("unknown record type 5 on a leaf page")},
        {"overflow page at level 1", [](Bytes& b) { b[5 * P + 24] = 1; },
         Error::Corrupt("page 5 has a bad B-tree level")},
        {"overflow chain returns to itself", [](Bytes& b) { put32(b, 11 * P + 16, 6); },
         Error::Corrupt("overflow page is used twice")},
        {"overflow chain ends early", [](Bytes& b) { put32(b, 8 * P + 16, 0); },
         Error::Corrupt("overflow data shorter than its record says")},
        {"overflow chain leads to a leaf", [](Bytes& b) { put32(b, 8 * P + 16, 3); },
         Error::Corrupt("overflow record points to a non-overflow page")},
        {"overflow chain leads past the end", [](Bytes& b) { put32(b, 8 * P + 16, 99); },
         Error::Corrupt("page 99 is beyond the end of the file")},
        {"overflow bytes past the page", [](Bytes& b) { put16(b, 5 * P + 22, 4071); },
         Error::Corrupt("overflow data outside its page")},
        {"overflow bytes beyond the record",
         [](Bytes& b) { put16(b, 11 * P + 22, get16(b, 11 * P + 22) + 1); },
         Error::Corrupt("overflow data longer than its record says")},
    };
    const Bytes good = generated_file("standard-le-4096.dat");
    // The unpatched file must be readable, or the refusals below would prove nothing about the
    // patches.
    ASSERT_TRUE(read_records(good));
    for (const Refusal& refusal : refusals) {
        // Each patch starts from a fresh copy; otherwise an earlier change would be reported in
        // place of the later one.
        Bytes image = good;
        refusal.patch(image);
        auto pairs = read_records(image);
        // A patched file that reads without error ends the test, because there is no error to
        // compare. A wrong error is just recorded, and the other patches still run.
        ASSERT_FALSE(pairs) << refusal.what;
        EXPECT_EQ(pairs.error(), refusal.error) << refusal.what << ": " << pairs.error().display();
    }
}

// The overflow item of the good file, found by its kind, for changes of its own fields.
TEST(BdbRefusals, AnOverflowItemLongerThanTheFileIsRefusedBeforeItsChainIsRead) {
    Bytes image = generated_file("standard-le-4096.dat");
    // 50 is the number of items on the fixture's root leaf, page 3.
    for (std::size_t i = 0; i < 50; ++i) {
        std::size_t at = item(image, 3, i);
        // The mask removes the deleted mark, leaving kind 3 for an overflow reference.
        if ((image[at + 2] & 0x7f) != 3) continue;
        // The item's total length is at byte 8. One more than the file's size is the smallest
        // length that can be refused without looking at the chain.
        put32(image, at + 8, static_cast<std::uint32_t>(image.size() + 1));
        auto pairs = read_records(image);
        ASSERT_FALSE(pairs);
        EXPECT_EQ(pairs.error(), Error::Corrupt("overflow item longer than the file"));
        // One overflow item is enough. If the fixture had none, the loop would end and the FAIL
        // below would report it, rather than letting the test pass without a check.
        return;
    }
    FAIL() << "no overflow item in the fixture";
}

// The version bytes become 00 00 00 08. Read big-endian they are 8, as the expected message says;
// read little-endian they would be 134217728.
TEST(BdbRefusals, TheBigEndianMagicMakesEveryFieldBigEndian) {
    Bytes image = generated_file("standard-be-4096.dat");
    image[16 + 3] = 8;  // the version's low byte, last in big-endian order
    auto pairs = read_records(image);
    ASSERT_FALSE(pairs);
    EXPECT_EQ(pairs.error(), Error::Unsupported("Berkeley DB B-tree version 8"));
}

// Page numbers are 32 bits wide, so this file has one page more than they can count.
TEST(BdbRefusals, AFileOfMoreThan2To32PagesIsTooLarge) {
    // 2^32 + 1 pages of 512 bytes, reserved but never touched beyond the first page.
    const std::size_t size = ((std::size_t{1} << 32) + 1) * 512;
    // Anonymous memory reads as zeros and takes up real memory just where it is touched, and
    // MAP_NORESERVE asks for no swap to be set aside. That makes a mapping of about 2 TiB
    // possible.
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // Address space may be limited where the test runs, which says nothing about the reader, so
    // the test is skipped rather than failed.
    if (memory == MAP_FAILED) GTEST_SKIP() << "no room to reserve 2 TiB of address space";
    ImageBuilder builder;
    // The builder has no page 3, which doesn't matter: just the first 512 bytes, the outer
    // metadata page, are copied. Its last page number, 2, doesn't match this size either, so the
    // size limit has to be checked before that number.
    Bytes first = builder.build(3);
    std::copy_n(first.begin(), 512, static_cast<std::uint8_t*>(memory));
    auto pairs =
        read_records(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(memory), size));
    ::munmap(memory, size);
    // Checked after the unmapping, since a failed ASSERT returns from the test at once and would
    // leave the mapping in place.
    ASSERT_FALSE(pairs);
    EXPECT_EQ(pairs.error(), Error::Corrupt("file too large"));
}

// Shapes written page by page.
struct Shape {
    // build gets a builder rather than making one, so the same shape can be written in both byte
    // orders.
    const char* what;
    std::function<Bytes(ImageBuilder&)> build;
    Error error;
};

TEST(BdbBuiltImages, ItemAndWalkChecksGiveTheirErrors) {
    using B = ImageBuilder;
    // With two items on a 512-byte page the offset table ends at 26 + 4 = 30, and the last byte of
    // the page is 511. The offsets below are chosen against these two limits. The first page a
    // shape creates is page 3, which is why the messages name it.
    const Shape shapes[] = {
        {"item offset inside the offset table",
         [](B& b) {
             // Offset 10 lies before the table's end at 30, inside the page header. The builder
             // writes just the table entry.
             auto l = b.new_page();
             b.leaf(l, {{1, {}, 0, 0, 10}, B::data("v")});
             return b.build(l);
         },
         Error::Corrupt("record position is not in the page")},
        {"item length past the page",
         [](B& b) {
             // The two length bytes would be at 511 and 512, and 512 is already past the page.
             auto l = b.new_page();
             b.leaf(l, {{1, {}, 0, 0, 511}, B::data("v")});
             return b.build(l);
         },
         Error::Corrupt("field outside its page")},
        {"item type byte past the page",
         [](B& b) {
             // The length fits at 510 and 511 and reads as 0, but the type byte would be at 512.
             auto l = b.new_page();
             b.leaf(l, {{1, {}, 0, 0, 510}, B::data("v")});
             return b.build(l);
         },
         Error::Corrupt("record outside its page")},
        {"item data past the page",
         [](B& b) {
             // The data starts at 503 and its 10 bytes would end at 513, one past the page. The
             // builder writes the nine that fit.
             auto l = b.new_page();
             b.leaf(l, {{1, Bytes(10, 'x'), 0, 0, 500}, B::data("v")});
             return b.build(l);
         },
         Error::Corrupt("record data outside its page")},
        {"overflow reference past the page",
         [](B& b) {
             // The type is at 506 and the first page number at 508 to 511, so the total length at
             // 512 is the field that falls outside.
             auto l = b.new_page();
             b.leaf(l, {{3, {}, 0, 0, 504}, B::data("v")});
             return b.build(l);
         },
         Error::Corrupt("field outside its page")},
        {"internal item of kind 2",
         [](B& b) {
             auto l = b.new_page();
             b.leaf(l, {});
             auto r = b.new_page();
             b.internal(r, {{l, 2}});
             return b.build(r);
         },
         Error::Corrupt("unknown record type on an internal page")},
        {"internal child number past the page",
         [](B& b) {
             // The key length and type fit at 506 to 508, but the child's number would take 510 to
             // 513. The page also names itself, 3, yet the number can't be read, so the field
             // error comes first.
             auto r = b.new_page();
             b.internal(r, {{3, 1, 0, 506}});
             return b.build(r);
         },
         Error::Corrupt("field outside its page")},
        {"internal key past the page",
         [](B& b) {
             // The 12 fixed bytes end at 508 and fit; the 8-byte key would end at 516.
             auto l = b.new_page();
             b.leaf(l, {});
             auto r = b.new_page();
             b.internal(r, {{l, 1, 8, 496}});
             return b.build(r);
         },
         Error::Corrupt("internal record outside its page")},
        {"a child named twice",
         [](B& b) {
             // The leaf is empty, so the repeated reference is the one thing wrong with this tree.
             auto l = b.new_page();
             b.leaf(l, {});
             auto r = b.new_page();
             b.internal(r, {{l}, {l}});
             return b.build(r);
         },
         Error::Corrupt("page 3 is referenced twice")},
        {"a page that is its own child",
         [](B& b) {
             // The root counts as referenced from the start, so its first mention as a child is
             // already the second use. This also keeps a loop in the tree from being walked
             // forever.
             auto r = b.new_page();
             b.internal(r, {{r}});
             return b.build(r);
         },
         Error::Corrupt("page 3 is referenced twice")},
        {"65 levels below the root", [](B& b) { return b.build(b.chain(65)); },
         Error::Corrupt("B-tree is too deep")},
        {"a leaf with 3 items",
         [](B& b) {
             // Items alternate key and value, so a third item would be a key without its value.
             auto l = b.new_page();
             b.leaf(l, {B::data("a"), B::data("b"), B::data("c")});
             return b.build(l);
         },
         Error::Corrupt("leaf page has an odd number of records")},
        {"two items sharing an overflow page",
         [](B& b) {
             // Each reference is valid by itself, with 5 bytes claimed and 5 stored. The second
             // use of page 3 is what is refused, so shared pages can't multiply the data read.
             auto o = b.new_page();
             b.overflow_page(o, Bytes(5, 'o'), 0);
             auto l = b.new_page();
             b.leaf(l, {B::data("k1"), B::overflow(o, 5), B::data("k2"), B::overflow(o, 5)});
             return b.build(l);
         },
         Error::Corrupt("overflow page is used twice")},
        {"items that all point at the same bytes",
         [](B& b) {
             // 36 table entries end at 26 + 72 = 98, so offset 100 is just clear of the table and
             // each item lies within its page. Together they claim 36 * 400 = 14400 bytes, while
             // the file has 4 pages, or 2048 bytes.
             auto l = b.new_page();
             b.leaf(l, std::vector<B::Item>(36, B::Item{1, Bytes(400, 'x'), 0, 0, 100}));
             return b.build(l);
         },
         Error::Corrupt("records hold more bytes than the file")},
        {"an overflow reference to the tree's own leaf",
         [](B& b) {
             // The leaf has already been visited by the tree walk, but the expected error is about
             // its page type, not about a page used twice.
             auto l = b.new_page();
             b.leaf(l, {B::data("k"), B::overflow(l, 5)});
             return b.build(l);
         },
         Error::Corrupt("overflow record points to a non-overflow page")},
    };
    for (bool big_endian : {false, true}) {
        for (const Shape& shape : shapes) {
            // A new builder for each shape starts the page numbers at 3 again; a shared one would
            // shift the numbers in the messages.
            ImageBuilder builder(512, big_endian);
            auto pairs = read_records(shape.build(builder));
            ASSERT_FALSE(pairs) << shape.what;
            EXPECT_EQ(pairs.error(), shape.error)
                << shape.what << (big_endian ? " (big-endian)" : "") << ": "
                << pairs.error().display();
        }
    }
}

// The other side of the depth limit: a leaf 64 levels below the root is read, while the shape with
// 65 is refused as too deep.
TEST(BdbBuiltImages, APage64LevelsBelowTheRootIsStillRead) {
    ImageBuilder builder;
    auto pairs = read_records(builder.build(builder.chain(64)));
    ASSERT_TRUE(pairs) << pairs.error().display();
    ASSERT_EQ(pairs->size(), 1u);
    EXPECT_EQ(text_of((*pairs)[0].value), "deep-value");
}

TEST(BdbBuiltImages, TheRightmostLeafComesFirstAndALeafKeepsItsOrder) {
    ImageBuilder builder;
    auto a = builder.new_page();
    builder.leaf(a, {ImageBuilder::data("a1"), ImageBuilder::data("va1"), ImageBuilder::data("a2"),
                     ImageBuilder::data("va2")});
    auto b = builder.new_page();
    builder.leaf(b, {ImageBuilder::data("b1"), ImageBuilder::data("vb1"), ImageBuilder::data("b2"),
                     ImageBuilder::data("vb2")});
    auto root = builder.new_page();
    // The root names a before b, yet b's pairs are expected first. Within a leaf the stored order
    // stays, so the result isn't simply the whole list reversed.
    builder.internal(root, {{a}, {b}});
    auto pairs = read_records(builder.build(root));
    ASSERT_TRUE(pairs) << pairs.error().display();
    std::vector<std::string> keys;
    for (const auto& pair : *pairs) keys.push_back(text_of(pair.key));
    // Compared as a list, since the order is what this test is about.
    EXPECT_EQ(keys, (std::vector<std::string>{"b1", "b2", "a1", "a2"}));
}

TEST(BdbBuiltImages, DeletedItemsAndEmptyLeavesContributeNothing) {
    ImageBuilder builder;
    auto leaf = builder.new_page();
    // A pair is dropped if either half is deleted: the first loses its key, the second its value,
    // and just the third is whole. 0x81 is kind 1 with the deleted mark. The items still count in
    // twos, so a deleted one doesn't shift the pairs after it.
    builder.leaf(leaf, {ImageBuilder::data("gone-key", 0x81), ImageBuilder::data("v"),
                        ImageBuilder::data("k"), ImageBuilder::data("gone-value", 0x81),
                        ImageBuilder::data("kept"), ImageBuilder::data("value")});
    auto empty = builder.new_page();
    // A count of 0 is even and passes the odd-count check, giving no pairs and no error.
    builder.leaf(empty, {});
    auto root = builder.new_page();
    // The deleted child names a page past the file: it must not be visited.
    builder.internal(root, {{leaf}, {empty}, {999, 0x81}});
    auto pairs = read_records(builder.build(root));
    ASSERT_TRUE(pairs) << pairs.error().display();
    ASSERT_EQ(pairs->size(), 1u);
    EXPECT_EQ(text_of((*pairs)[0].key), "kept");
    EXPECT_EQ(text_of((*pairs)[0].value), "value");
}

TEST(BdbBuiltImages, ASeparatorKeyOnOverflowPagesStillNamesItsChild) {
    ImageBuilder builder;
    auto leaf = builder.new_page();
    builder.leaf(leaf, {ImageBuilder::data("k"), ImageBuilder::data("v")});
    auto root = builder.new_page();
    // Type 3 puts the separator key on overflow pages, with a 12-byte reference in the item. The
    // builder leaves that reference zero, so the read succeeds because finding the child needs its
    // page number and not the key.
    builder.internal(root, {{leaf, 3, 12}});
    auto pairs = read_records(builder.build(root));
    ASSERT_TRUE(pairs) << pairs.error().display();
    EXPECT_EQ(pairs->size(), 1u);
}

TEST(BdbBuiltImages, AnOverflowChainJoinsItsPagesInOrder) {
    ImageBuilder builder;
    // The chain's end is created first, so it runs from page 4 back to page 3. Joining by page
    // number instead of by link would give "defabc".
    auto second = builder.new_page();
    builder.overflow_page(second, Bytes{'d', 'e', 'f'}, 0);
    auto first = builder.new_page();
    builder.overflow_page(first, Bytes{'a', 'b', 'c'}, second);
    auto leaf = builder.new_page();
    // The length 6 is the sum of both pages' 3 bytes. Here the key is on the chain, showing that
    // keys are joined like values.
    builder.leaf(leaf, {ImageBuilder::overflow(first, 6), ImageBuilder::data("v")});
    auto pairs = read_records(builder.build(leaf));
    ASSERT_TRUE(pairs) << pairs.error().display();
    EXPECT_EQ(text_of((*pairs)[0].key), "abcdef");
}

// A file as the reader reads it page by page, counting what it is asked for.  Past its
// image it is as long as `size` says, all zeros, like a sparse file.
class CountingFile final : public walletdat::bdb::PageFile {
  public:
    // size may be far larger than the image, which lets a test present a huge file without holding
    // it in memory.
    CountingFile(Bytes image, std::uint64_t size) : image_(std::move(image)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    walletdat::error::Result<std::size_t> read_at(std::uint64_t offset,
                                                  std::span<std::uint8_t> buffer) override {
        // Near the end the count is cut to what is left, as with a real file. offset must not be
        // past size_, because the unsigned subtraction would wrap to a huge number.
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size_ - offset));
        // Zeros are written explicitly, so the caller's buffer doesn't keep old bytes past the
        // image.
        for (std::size_t i = 0; i < count; ++i)
            buffer[i] = offset + i < image_.size() ? image_[offset + i] : 0;
        bytes_read += count;
        largest_read = std::max(largest_read, count);
        return count;
    }

    // Counts the bytes handed out over all calls, so a range read twice counts twice.
    std::uint64_t bytes_read = 0;
    std::size_t largest_read = 0;

  private:
    Bytes image_;
    std::uint64_t size_;
};

// A 2 GB file whose pages after the first few were never written is refused by the first
// page that isn't cleanly closed, having read about a megabyte, never the whole file.
TEST(BdbPageReads, AHugeFileIsReadAChunkAtATimeAndRefusedAtItsFirstUncleanPage) {
    ImageBuilder builder;
    auto leaf = builder.new_page();
    builder.leaf(leaf, {ImageBuilder::data("k"), ImageBuilder::data("v")});
    Bytes image = builder.build(leaf);
    const std::uint64_t size = std::uint64_t{2} << 30;
    // 2^31 bytes make 4194304 pages of 512, so the last page is 4194303.
    const auto last_page = static_cast<std::uint32_t>(size / 512 - 1);
    // The builder recorded page 3 as the last one in both metadata pages, at byte 32. It has to be
    // raised to fit the pretended size, or the file would be refused for that mismatch before its
    // pages are looked at. The bytes are little-endian like the builder's default.
    for (std::size_t page : {0, 2})
        for (int i = 0; i < 4; ++i)
            image[page * 512 + 32 + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(last_page >> (8 * i));
    CountingFile file(image, size);
    auto pairs = read_records(file);
    ASSERT_FALSE(pairs);
    // Pages 0 to 3 come from the image and are marked as closed. Page 4 is the first one of zeros,
    // and its log offset of 0 reads as a file still in use.
    EXPECT_EQ(pairs.error(), Error::InUse());
    // Two MiB in all leaves room for the metadata reads beside one chunk; a single read may ask
    // for at most one MiB. Both bounds are tiny beside the 2 GiB file.
    EXPECT_LE(file.bytes_read, std::uint64_t{2} << 20);
    EXPECT_LE(file.largest_read, std::size_t{1} << 20);
}

// Only the records the wallet reads are held whole: a transaction's value (here on its
// overflow chain) is not kept, a type of no wallet's not at all.
TEST(BdbPageReads, ValuesTheWalletNeverReadsAreNotHeld) {
    ImageBuilder builder;
    auto overflow = builder.new_page();
    builder.overflow_page(overflow, Bytes(400, 7), 0);
    auto leaf = builder.new_page();
    // The length byte and "tx" are followed by 32 bytes in place of a transaction hash, 35 bytes
    // in all.
    const std::string tx_key = std::string("\x02tx") + std::string(32, 'h');
    const std::string version_key = "\x07version";
    // Three pairs: a transaction with its value on the overflow page, a version record, and a type
    // the wallet doesn't use. The version's value is given with its length because it ends in a
    // zero byte, which a plain C string would cut off.
    builder.leaf(leaf, {ImageBuilder::data(tx_key), ImageBuilder::overflow(overflow, 400),
                        ImageBuilder::data(version_key),
                        ImageBuilder::data(std::string("\xac\x97\x02\x00", 4)),
                        ImageBuilder::data("\x03zzz"), ImageBuilder::data("other")});
    const Bytes image = builder.build(leaf);

    CountingFile everything(image, image.size());
    auto all = read_records(everything);
    ASSERT_TRUE(all) << all.error().display();
    // Without a Keep argument the unknown type is returned too, which shows that the smaller
    // result below comes from the filter and not from the image.
    EXPECT_EQ(all->size(), 3u);

    CountingFile wallet(image, image.size());
    // The empty braces pass a default stop token, since Keep is the argument after it.
    auto needed = read_records(wallet, {}, walletdat::bdb::Keep::WalletRecords);
    ASSERT_TRUE(needed) << needed.error().display();
    // "zzz" is gone altogether. The other two keep their order on the leaf, so they can be checked
    // by index.
    ASSERT_EQ(needed->size(), 2u);
    EXPECT_EQ(text_of((*needed)[0].key), tx_key);
    // The transaction's key stays so that the record is still known to exist; its 400-byte value
    // is left empty.
    EXPECT_TRUE((*needed)[0].value.empty());
    EXPECT_EQ(text_of((*needed)[1].key), version_key);
    EXPECT_EQ((*needed)[1].value.size(), 4u);
}

// A stop asked for before the read ends it at its first page.
TEST(BdbPageReads, AStopEndsTheReadWithCancelled) {
    const Bytes image = generated_file("standard-le-4096.dat");
    CountingFile file(image, image.size());
    // The flag is set before the read begins, so the result doesn't depend on timing. The file
    // itself is good, so Cancelled can come just from the stop.
    std::atomic<bool> stop{true};
    auto pairs = read_records(file, walletdat::StopToken(stop));
    ASSERT_FALSE(pairs);
    EXPECT_EQ(pairs.error(), Error::Cancelled());
}

}  // namespace
