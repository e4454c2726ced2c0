/*
 * Extracts key/value records from a Berkeley DB B-tree file without the library, in either byte
 * order. read_records finds the byte order from the first 16 bytes and hands over to Reader, which
 * checks the outer metadata, the log sequence numbers and the "main" entry before it walks that
 * sub-database's tree. Pages are read one at a time into reused buffers, so views into them are
 * short-lived and returned records are copies. Lengths, offsets and page numbers from the file are
 * checked before use, and page sets and a byte total bound the work. Problems come back as a
 * Failure.
 */
#include "bdb/reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/encoding/decimal.h"
#include "common/encoding/endian.h"
#include "common/secret/secure_bytes.h"
#include "records/records.h"

namespace walletdat::bdb {
namespace {

using error::Error;
using error::Result;
using kesto::Failure;
using Page = std::span<const std::uint8_t>;

// Stands at offset 12 of a metadata page. In a little-endian file its bytes are 62 31 05 00, in a
// big-endian one 00 05 31 62, which is how byte_order tells them apart.
constexpr std::uint32_t btree_magic = 0x00053162;
constexpr std::uint32_t btree_version = 9;
constexpr std::uint32_t subdatabases_only = 0x20;
// The root has depth 0 and depth 64 is still accepted, so a tree may have up to 65 levels.
constexpr std::size_t max_depth = 64;

// Page types, found in byte 25 of a page.
constexpr std::uint8_t page_internal = 3;
constexpr std::uint8_t page_leaf = 5;
constexpr std::uint8_t page_overflow = 7;
constexpr std::uint8_t page_metadata = 9;

// Item types. The high bit marks a deleted item and the other seven give its kind, so 0x81 is a
// deleted inline item.
constexpr std::uint8_t item_data = 1;
constexpr std::uint8_t item_overflow = 3;
constexpr std::uint8_t item_deleted = 0x80;
constexpr std::uint8_t item_kind = 0x7f;

// The level and type in bytes 24 and 25 end the header; the table of item offsets, or an overflow
// page's data, starts right after.
constexpr std::uint64_t header_size = 26;

std::string hexadecimal(std::uint64_t value) {
    // A 64-bit value has at most 16 hexadecimal digits, so to_chars can't run out of room. It
    // writes no terminating NUL, hence the string built from a range.
    char text[24];
    auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    return "0x" + std::string(text, end);
}

Failure<Error> corrupt(std::string text) {
    return {Error::Corrupt(std::move(text))};
}

// The caller has made sure that the bytes are there.
std::uint16_t u16_at(const std::uint8_t* p, bool big_endian) {
    return big_endian ? kesto::read_be16(p) : kesto::read_le16(p);
}

std::uint32_t u32_at(const std::uint8_t* p, bool big_endian) {
    return big_endian ? kesto::read_be32(p) : kesto::read_le32(p);
}

// True when a field of `width` bytes at `offset` would end after the page's last byte.
bool passes(Page page, std::uint64_t offset, std::uint64_t width) {
    // The offset is tested first so that the subtraction can't wrap. On a 512-byte page, offset
    // 510 with width 2 fits and with width 4 doesn't.
    return offset > page.size() || width > page.size() - offset;
}

// The fields used from a metadata page. last_page and root are page numbers, and a nonzero
// encryption means the pages are encrypted.
struct Metadata {
    std::uint32_t page_size = 0;
    std::uint32_t last_page = 0;
    std::uint32_t root = 0;
    std::uint8_t encryption = 0;
};

// Serves both the outer metadata page and the sub-database's, which differ in expected_page: each
// page stores its own number.
Result<Metadata> read_metadata_page(Page page, bool big_endian, std::uint32_t expected_page) {
    // The last field read below ends at byte 92, so this check covers the fixed offsets.
    if (page.size() < 512) return Failure{Error::NotAWallet()};
    const std::uint8_t* p = page.data();
    if (u32_at(p + 8, big_endian) != expected_page) return corrupt("metadata page number mismatch");
    if (u32_at(p + 12, big_endian) != btree_magic) return Failure{Error::NotAWallet()};
    std::uint32_t version = u32_at(p + 16, big_endian);
    if (version != btree_version) {
        return Failure{Error::Unsupported("Berkeley DB B-tree version " + kesto::decimal(version))};
    }
    std::uint32_t page_size = u32_at(p + 20, big_endian);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 4608 & 4607
    // is 4096 and is refused.
    if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) {
        return corrupt("bad page size " + kesto::decimal(page_size));
    }
    if (p[25] != page_metadata) return corrupt("metadata page has the wrong type");
    std::uint32_t flags = u32_at(p + 48, big_endian);
    // Compared as a whole, so 0x20 together with another flag is refused too.
    if (flags != subdatabases_only) {
        return Failure{Error::Unsupported("Berkeley DB flags " + hexadecimal(flags) +
                                          " (a wallet has only sub-databases, 0x20)")};
    }
    return Metadata{page_size, u32_at(p + 32, big_endian), u32_at(p + 88, big_endian), p[24]};
}

// A page's decoded header with a view of the whole page, header included. The view points into the
// buffer it was read into and ends with that buffer's next read.
struct PageHeader {
    std::uint32_t next = 0;
    std::uint16_t entries = 0;
    std::uint16_t overflow_bytes = 0;
    std::uint8_t type = 0;
    Page bytes;
};

// A leaf item as it lies on its page: inline bytes, or the start of an overflow chain.
struct LeafItem {
    bool deleted = false;
    bool overflow = false;
    Page data;                     // inline bytes
    std::uint32_t first_page = 0;  // overflow chain
    // The length the item claims for its whole chain; read_overflow holds the chain to it.
    std::uint32_t total_length = 0;
};

// The start of an item of a leaf or internal page: its place, its length field (the data's on
// a leaf, the key's on an internal page) and its type byte.
struct ItemHead {
    // Counted from the start of the page, not from the end of the header.
    std::uint64_t offset = 0;
    std::uint16_t length = 0;
    std::uint8_t type = 0;
};

// A tree page still to be visited, and its distance from the root.
struct Child {
    std::uint32_t page;
    std::size_t depth;
};

// Pages seen so far; page numbers past the file are never recorded since reading them fails.
class PageSet {
  public:
    explicit PageSet(std::uint64_t pages) : seen_(pages, false) {}
    // Returns false when the page was already in the set.
    bool insert(std::uint32_t page) {
        if (page >= seen_.size()) return true;
        if (seen_[page]) return false;
        seen_[page] = true;
        return true;
    }

  private:
    std::vector<bool> seen_;
};

// The file's bytes as they lie in memory.
class ImageFile final : public PageFile {
  public:
    // Keeps a view, not a copy, so the image must outlive this object.
    explicit ImageFile(Page image) : image_(image) {}
    std::uint64_t size() const override { return image_.size(); }
    Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        // Reading at or past the end gives zero bytes rather than an error, and the test keeps the
        // subtraction below from wrapping.
        if (offset >= image_.size()) return std::size_t{0};
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(buffer.size(), image_.size() - offset));
        std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
        return count;
    }

  private:
    Page image_;
};

Failure<Error> cancelled() {
    return {Error::Cancelled()};
}

// The log sequence numbers are checked this many bytes of the file at a time.
constexpr std::size_t scan_chunk = 1u << 20;

// Holds the state of one pass over one file. Call read() once per object: collected_ isn't reset,
// and a failed walk leaves entries on stack_.
class Reader {
  public:
    Reader(PageFile& file, bool big_endian, StopToken stop, Keep keep)
        : file_(file), size_(file.size()), big_endian_(big_endian), stop_(stop), keep_(keep) {}

    Result<RecordPairs> read();

  private:
    // A page read into `buffer`, which it stays valid in until the buffer is read into again.
    Result<Page> page_bytes(std::uint32_t page, kesto::SecureBytes& buffer) const;
    Result<std::uint32_t> read_page_u32(Page page, std::uint64_t offset) const;
    Result<PageHeader> read_page_header(std::uint32_t page, kesto::SecureBytes& buffer) const;
    Result<void> check_clean_close() const;
    Result<ItemHead> item_head(Page page, std::uint32_t index) const;
    Result<void> read_leaf_items(const PageHeader& header, std::vector<LeafItem>& items) const;
    Result<void> read_internal_children(const PageHeader& header, std::size_t depth);
    Result<kesto::SecureBytes> read_overflow(const LeafItem& item);
    Result<void> count_collected(std::uint64_t bytes);
    Result<RecordPairs> walk(std::uint32_t root);

    PageFile& file_;
    // Taken once at construction; later bounds checks use this value, and page_bytes catches a
    // file that has become shorter since.
    std::uint64_t size_;
    bool big_endian_;
    StopToken stop_;
    Keep keep_;
    // A tree page and an overflow page are held at once: the leaf's items point into the
    // first while their overflow chains are read into the second.
    mutable kesto::SecureBytes tree_page_;
    mutable kesto::SecureBytes overflow_page_;
    // Holds the first 512 bytes of the file, later the sub-database's metadata page.
    mutable kesto::SecureBytes meta_page_;
    // Zero until read() has checked the outer metadata; page_bytes depends on it.
    std::uint32_t page_size_ = 0;
    std::uint32_t last_page_ = 0;
    // Both sets start empty, and an empty set accepts every page number, so read() must size them
    // before walk().
    PageSet used_overflow_{0};
    PageSet visited_{0};
    std::vector<Child> stack_;
    // Bytes of keys and values taken so far; never more than size_.
    std::uint64_t collected_ = 0;
};

Result<Page> Reader::page_bytes(std::uint32_t page, kesto::SecureBytes& buffer) const {
    // Widened before multiplying: page 70000 of 65536 bytes starts at 4587520000, which doesn't
    // fit in 32 bits.
    const std::uint64_t start = std::uint64_t{page} * page_size_;
    const auto beyond = [page] {
        return corrupt("page " + kesto::decimal(page) + " is beyond the end of the file");
    };
    if (start > size_ || page_size_ > size_ - start) return beyond();
    // Resizing may move the storage, so earlier views into this buffer end here, even if the read
    // then fails.
    buffer.resize(page_size_);
    auto count = file_.read_at(start, buffer);
    if (!count) return count.failure();
    // A file that shrank while it was read.
    if (*count != page_size_) return beyond();
    return Page(buffer);
}

Result<std::uint32_t> Reader::read_page_u32(Page page, std::uint64_t offset) const {
    if (passes(page, offset, 4)) return corrupt("field outside its page");
    return u32_at(page.data() + offset, big_endian_);
}

Result<PageHeader> Reader::read_page_header(std::uint32_t number,
                                            kesto::SecureBytes& buffer) const {
    auto page = page_bytes(number, buffer);
    if (!page) return page.failure();
    const std::uint8_t* p = page->data();
    // Catches a page that lies in the wrong place, or a number that points at something else.
    if (u32_at(p + 8, big_endian_) != number) {
        return corrupt("page " + kesto::decimal(number) + " has the wrong page number");
    }
    std::uint8_t level = p[24];
    std::uint8_t type = p[25];
    // Level 0 belongs to overflow pages alone. Whether the type suits the place is left to the
    // callers.
    if ((type == page_overflow) != (level == 0)) {
        return corrupt("page " + kesto::decimal(number) + " has a bad B-tree level");
    }
    return PageHeader{u32_at(p + 16, big_endian_), u16_at(p + 20, big_endian_),
                      u16_at(p + 22, big_endian_), type, *page};
}

// Finds an item through the offset table that follows the page header, and checks that its length
// field and type byte lie on the page. The item's body is for the callers to check, since its size
// depends on the kind.
Result<ItemHead> Reader::item_head(Page page, std::uint32_t index) const {
    // Two bytes per entry: the offset of item 3 is at 26 + 2 * 3 = 32.
    std::uint64_t field = header_size + 2 * std::uint64_t{index};
    if (passes(page, field, 2)) return corrupt("field outside its page");
    std::uint64_t o = u16_at(page.data() + field, big_endian_);
    // An item can't start before the end of its own table entry, so item 3 must be at 34 or later.
    if (o < field + 2) return corrupt("record position is not in the page");
    if (passes(page, o, 2)) return corrupt("field outside its page");
    std::uint16_t length = u16_at(page.data() + o, big_endian_);
    // The check before covers only the two length bytes; the type byte after them must be on the
    // page as well.
    if (o + 2 >= page.size()) return corrupt("record outside its page");
    return ItemHead{o, length, page[o + 2]};
}

// Fills `items` with views into the page, so they must be used or copied before its buffer is read
// into again. Overflow chains are only noted here, not followed.
Result<void> Reader::read_leaf_items(const PageHeader& header, std::vector<LeafItem>& items) const {
    Page page = header.bytes;
    items.clear();
    for (std::uint32_t i = 0; i < header.entries; ++i) {
        auto head = item_head(page, i);
        if (!head) return head.failure();
        const std::uint64_t o = head->offset;
        std::uint8_t kind = head->type & item_kind;
        LeafItem item;
        item.deleted = (head->type & item_deleted) != 0;
        if (kind == item_data) {
            if (passes(page, o + 3, head->length)) return corrupt("record data outside its page");
            // Data follows the two length bytes and the type byte: an item at 100 with length 5
            // holds bytes 103 to 107.
            item.data = page.subspan(static_cast<std::size_t>(o + 3), head->length);
        } else if (kind == item_overflow) {
            // An overflow item has a fixed layout, so its length field isn't used: the first page
            // number is at 4 and the total length at 8.
            auto first = read_page_u32(page, o + 4);
            if (!first) return first.failure();
            auto total = read_page_u32(page, o + 8);
            if (!total) return total.failure();
            item.overflow = true;
            item.first_page = *first;
            item.total_length = *total;
        } else {
            return corrupt("unknown record type " + kesto::decimal(kind) + " on a leaf page");
        }
        items.push_back(item);
    }
    return {};
}

Result<void> Reader::read_internal_children(const PageHeader& header, std::size_t depth) {
    Page page = header.bytes;
    for (std::uint32_t i = 0; i < header.entries; ++i) {
        auto head = item_head(page, i);
        if (!head) return head.failure();
        const std::uint64_t o = head->offset;
        std::uint8_t kind = head->type & item_kind;
        // A separator key too long for the page lies on overflow pages (kind 3); the child
        // number sits where it does for an inline key.
        if (kind != item_data && kind != item_overflow) {
            return corrupt("unknown record type on an internal page");
        }
        auto child = read_page_u32(page, o + 4);
        if (!child) return child.failure();
        // The key starts 12 bytes into the record, after the child's page number and another four
        // bytes, so the record takes 12 plus the key's length.
        if (passes(page, o, std::uint64_t{head->length} + 12)) {
            return corrupt("internal record outside its page");
        }
        // The number is copied onto the stack, so the page's buffer is free for the next page.
        if ((head->type & item_deleted) == 0) stack_.push_back({*child, depth + 1});
    }
    return {};
}

// Gives an item's bytes as a copy of their own, for inline items too, so that they outlive the
// page buffers.
Result<kesto::SecureBytes> Reader::read_overflow(const LeafItem& item) {
    if (!item.overflow) {
        if (auto counted = count_collected(item.data.size()); !counted) return counted.failure();
        return kesto::SecureBytes(item.data.begin(), item.data.end());
    }
    // The claimed length must pass these limits before it decides how much memory reserve asks
    // for.
    if (item.total_length > size_) return corrupt("overflow item longer than the file");
    if (item.total_length > max_record_bytes)
        return corrupt("a record is larger than any wallet record");
    if (auto counted = count_collected(item.total_length); !counted) return counted.failure();
    kesto::SecureBytes bytes;
    bytes.reserve(item.total_length);
    // Page 0 is the outer metadata page, so 0 can mark the end of a chain. A chain that starts
    // with 0 is empty and passes only with a total length of 0.
    for (std::uint32_t number = item.first_page; number != 0;) {
        // The set lasts for the whole walk, so it stops a chain that loops and also one that two
        // records share.
        if (!used_overflow_.insert(number)) return corrupt("overflow page is used twice");
        if (stop_.stop_requested()) return cancelled();
        auto header = read_page_header(number, overflow_page_);
        if (!header) return header.failure();
        if (header->type != page_overflow) {
            return corrupt("overflow record points to a non-overflow page");
        }
        std::uint16_t count = header->overflow_bytes;
        if (passes(header->bytes, header_size, count))
            return corrupt("overflow data outside its page");
        // Tested before the bytes are added, so the copy never outgrows what was reserved.
        if (bytes.size() + count > item.total_length) {
            return corrupt("overflow data longer than its record says");
        }
        auto data = header->bytes.subspan(header_size, count);
        bytes.insert(bytes.end(), data.begin(), data.end());
        number = header->next;
    }
    if (bytes.size() < item.total_length)
        return corrupt("overflow data shorter than its record says");
    return bytes;
}

// Every byte of a sound file belongs to at most one record, so the records together are
// never larger than the file.  Items of one page that overlap, or that all point at the same
// bytes, would otherwise make a small file ask for unbounded memory.
Result<void> Reader::count_collected(std::uint64_t bytes) {
    // collected_ never exceeds size_, so the subtraction can't wrap. With 8192 bytes in the file
    // and 8000 collected, 192 more pass and 193 don't.
    if (bytes > size_ - collected_) return corrupt("records hold more bytes than the file");
    collected_ += bytes;
    return {};
}

// Goes through the tree depth first with a stack instead of recursion. The child pushed last is
// taken first, so leaves come in reverse order while pairs within a leaf keep theirs; callers
// can't count on sorted keys.
Result<RecordPairs> Reader::walk(std::uint32_t root) {
    RecordPairs pairs;
    std::vector<LeafItem> items;
    stack_.push_back({root, 0});
    while (!stack_.empty()) {
        Child entry = stack_.back();
        stack_.pop_back();
        if (stop_.stop_requested()) return cancelled();
        if (entry.depth > max_depth) return corrupt("B-tree is too deep");
        // A second reference would repeat records or, in a loop, never end.
        if (!visited_.insert(entry.page)) {
            return corrupt("page " + kesto::decimal(entry.page) + " is referenced twice");
        }
        auto header = read_page_header(entry.page, tree_page_);
        if (!header) return header.failure();
        if (header->type == page_leaf) {
            if (auto read = read_leaf_items(*header, items); !read) return read.failure();
            // Keys and values alternate on a leaf: items 0 and 1 are the first pair, 2 and 3 the
            // second.
            if (items.size() % 2 != 0) return corrupt("leaf page has an odd number of records");
            for (std::size_t i = 0; i < items.size(); i += 2) {
                // A pair is dropped when either half is marked deleted.
                if (items[i].deleted || items[i + 1].deleted) continue;
                auto key = read_overflow(items[i]);
                if (!key) return key.failure();
                records::Need need = records::Need::Whole;
                // Decided from the key alone, before the value is touched, so an unwanted value's
                // overflow chain is neither read nor counted.
                if (keep_ == Keep::WalletRecords) need = records::need_of(*key);
                if (need == records::Need::Nothing) continue;
                if (need == records::Need::Key) {
                    // The key stays in the result with an empty value.
                    pairs.push_back({std::move(*key), {}});
                    continue;
                }
                auto value = read_overflow(items[i + 1]);
                if (!value) return value.failure();
                pairs.push_back({std::move(*key), std::move(*value)});
            }
        } else if (header->type == page_internal) {
            if (auto read = read_internal_children(*header, entry.depth); !read)
                return read.failure();
        } else {
            return corrupt("unexpected page type " + kesto::decimal(header->type) +
                           " in the B-tree");
        }
    }
    return pairs;
}

// The outer metadata page, checked against the size of the whole file.
Result<Metadata> read_outer_metadata(Page first_page, bool big_endian, std::uint64_t file_size) {
    auto outer = read_metadata_page(first_page, big_endian, 0);
    if (!outer) return outer.failure();
    // Without this the division below could give 0, and subtracting 1 would wrap.
    if (file_size < outer->page_size) return corrupt("file is shorter than one page");
    // Pages count from 0: 40960 bytes in pages of 4096 make 10 pages, the last being 9. The
    // division leaves out a partial page at the end.
    std::uint64_t last_whole_page = file_size / outer->page_size - 1;
    if (last_whole_page > std::numeric_limits<std::uint32_t>::max())
        return corrupt("file too large");
    if (outer->last_page != last_whole_page) {
        return corrupt("last page number does not match the file size");
    }
    return outer;
}

// Gives true for big-endian. The magic number is compared byte by byte because the order needed to
// decode it isn't known yet.
Result<bool> byte_order(std::span<const std::uint8_t> image) {
    if (image.size() < 16) return Failure{Error::NotAWallet()};
    if (image[12] == 0x62 && image[13] == 0x31 && image[14] == 0x05 && image[15] == 0x00)
        return false;
    if (image[12] == 0x00 && image[13] == 0x05 && image[14] == 0x31 && image[15] == 0x62)
        return true;
    return Failure{Error::NotAWallet()};
}

// A clean close resets every page's log sequence number to file 0, offset 1.  The file is
// read a chunk at a time, and the first page that isn't clean ends the scan.
Result<void> Reader::check_clean_close() const {
    // No larger than the file: a small file costs no megabyte.
    const auto pages_per_chunk = static_cast<std::size_t>(std::min<std::uint64_t>(
        std::max<std::size_t>(scan_chunk / page_size_, 1), std::uint64_t{last_page_} + 1));
    kesto::SecureBytes chunk(pages_per_chunk * page_size_);
    for (std::uint64_t page = 0; page <= last_page_; page += pages_per_chunk) {
        if (stop_.stop_requested()) return cancelled();
        // The last chunk may hold fewer pages than the buffer.
        const std::uint64_t pages =
            std::min<std::uint64_t>(pages_per_chunk, std::uint64_t{last_page_} + 1 - page);
        const auto bytes = static_cast<std::size_t>(pages * page_size_);
        auto count = file_.read_at(page * page_size_, std::span(chunk).first(bytes));
        if (!count) return count.failure();
        if (*count != bytes) return corrupt("the file ends before its last page");
        for (std::uint64_t i = 0; i < pages; ++i) {
            // The log sequence number fills a page's first eight bytes: the log file's number,
            // then the offset in it.
            const std::uint8_t* lsn = chunk.data() + i * page_size_;
            if (u32_at(lsn, big_endian_) != 0 || u32_at(lsn + 4, big_endian_) != 1)
                return Failure{Error::InUse()};
        }
    }
    return {};
}

// Each step relies on the ones before: the page size is needed to find pages, and the outer tree
// gives the page where the sub-database starts.
Result<RecordPairs> Reader::read() {
    // The page size isn't known yet, but 512 bytes is the smallest one allowed and holds the
    // fields needed.
    meta_page_.resize(512);
    auto first = file_.read_at(0, meta_page_);
    if (!first) return first.failure();
    // Passes on only what was read, so a file under 512 bytes fails as not a wallet.
    auto outer = read_outer_metadata(std::span(meta_page_).first(*first), big_endian_, size_);
    if (!outer) return outer.failure();
    page_size_ = outer->page_size;
    last_page_ = outer->last_page;
    if (outer->encryption != 0)
        return Failure{Error::Unsupported("Berkeley DB built-in encryption")};

    // Comes before the tree is read, as pages with other log numbers may not hold the database's
    // final state.
    if (auto clean = check_clean_close(); !clean) return clean.failure();

    auto root = read_page_header(outer->root, tree_page_);
    if (!root) return root.failure();
    if (root->type != page_leaf) return corrupt("unexpected outer root page type");
    // A single pair: the sub-database's name and the number of its metadata page.
    if (root->entries != 2) return corrupt("unexpected number of entries in the outer root page");
    std::vector<LeafItem> items;
    if (auto read = read_leaf_items(*root, items); !read) return read.failure();
    // `items` points into tree_page_, so the name and number must be used before walk() fills that
    // buffer again.
    const LeafItem& name = items[0];
    if (name.overflow) return corrupt("sub-database name is not inline");
    if (std::string_view(reinterpret_cast<const char*>(name.data.data()), name.data.size()) !=
        "main") {
        return corrupt("unexpected sub-database name");
    }
    const LeafItem& number = items[1];
    if (number.overflow || number.data.size() != 4) {
        return corrupt("sub-database page number has an unexpected length");
    }
    // Stored big-endian whatever the file's byte order.
    std::uint32_t sub_page = u32_at(number.data.data(), true);
    if (sub_page > last_page_) return corrupt("sub-database page is beyond the end of the file");

    // meta_page_ can be reused, since the outer fields needed have been copied out. tree_page_
    // can't, as `number` still points into it.
    auto sub_bytes = page_bytes(sub_page, meta_page_);
    if (!sub_bytes) return sub_bytes.failure();
    auto sub = read_metadata_page(*sub_bytes, big_endian_, sub_page);
    if (!sub) return sub.failure();
    if (sub->page_size != page_size_) return corrupt("sub-database page size differs");
    if (sub->last_page > last_page_) return corrupt("sub-database last page is beyond the file");
    if (sub->encryption != 0) return Failure{Error::Unsupported("Berkeley DB built-in encryption")};

    // One entry for each page from 0 to last_page_, so every page of the file can be recorded.
    used_overflow_ = PageSet(std::uint64_t{last_page_} + 1);
    visited_ = PageSet(std::uint64_t{last_page_} + 1);
    // The root number isn't checked here; page_bytes refuses one past the end of the file.
    return walk(sub->root);
}

}  // namespace

// The image is needed only during the call, since the records returned are copies.
Result<RecordPairs> read_records(std::span<const std::uint8_t> image, Keep keep) {
    ImageFile file(image);
    return read_records(file, {}, keep);
}

Result<RecordPairs> read_records(PageFile& file, StopToken stop, Keep keep) {
    std::array<std::uint8_t, 16> head{};
    auto count = file.read_at(0, head);
    if (!count) return count.failure();
    // A file with fewer than 16 bytes gives a short span, which byte_order refuses.
    auto big_endian = byte_order(std::span(head).first(*count));
    if (!big_endian) return big_endian.failure();
    return Reader(file, *big_endian, stop, keep).read();
}

// Makes the same size and metadata checks as a full read, from the first page alone. At least 512
// bytes must be passed; log numbers, encryption and the tree are not looked at.
Result<void> check_file_size(std::span<const std::uint8_t> first_page, std::uint64_t file_size) {
    auto big_endian = byte_order(first_page);
    if (!big_endian) return big_endian.failure();
    auto outer = read_outer_metadata(first_page, *big_endian, file_size);
    if (!outer) return outer.failure();
    return {};
}

}  // namespace walletdat::bdb
