/*
 * Lays out fixed-size pages in memory and joins them into one database image in either byte order.
 * A caller takes page numbers from the builder, fills those pages as leaves, internal pages or
 * overflow pages, and passes the root's number to the final build step, which writes the three
 * reserved pages and returns the bytes. Building comes last because the metadata records the
 * highest page number. Links, counts, levels and offsets are written as given, so a test can break
 * one rule at a time.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writes small Berkeley DB B-tree images page by page, for shapes that no tool writes on
// request: deep chains, shared children, deleted items, broken overflow chains.  Page 0 is
// the outer metadata page, page 1 the outer root naming "main", page 2 the sub-database's
// metadata page; tree pages start at 3.
class ImageBuilder {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // Kind 3 uses first_page and total_length and ignores data; other kinds use data alone.
    // total_length is what the record claims, so it may disagree with the chain it points to.
    struct Item {
        std::uint8_t type = 1;  // 1 inline data, 3 overflow reference; 0x80 marks deleted
        Bytes data;             // inline bytes
        std::uint32_t first_page = 0;
        std::uint32_t total_length = 0;
        int offset = -1;  // where to put it instead of the next free place
    };
    // key_length reserves room after the 12 fixed bytes, but internal writes no key bytes there.
    struct ChildRef {
        std::uint32_t page;
        std::uint8_t type = 1;
        std::uint16_t key_length = 0;
        int offset = -1;
    };

    explicit ImageBuilder(std::uint32_t page_size = 512, bool big_endian = false)
        : page_size_(page_size), big_endian_(big_endian), pages_(3, Bytes(page_size, 0)) {}

    static Item data(const std::string& text, std::uint8_t type = 1) {
        return {type, Bytes(text.begin(), text.end())};
    }
    static Item overflow(std::uint32_t first_page, std::uint32_t total_length,
                         std::uint8_t type = 3) {
        return {type, {}, first_page, total_length};
    }

    // Until it is filled, the page is all zeros, including the log position that header sets to
    // mark a cleanly closed page.
    std::uint32_t new_page() {
        pages_.emplace_back(page_size_, 0);
        return static_cast<std::uint32_t>(pages_.size() - 1);
    }

    void leaf(std::uint32_t page, const std::vector<Item>& items) {
        // header clears the page first, so filling a page again replaces its old content. A number
        // beyond the pages created so far makes the at() in header throw.
        Bytes& p = header(page, 0, static_cast<std::uint16_t>(items.size()), 0, 1, 5);
        std::size_t end = page_size_;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            // The mask drops the deleted mark, so type 0x83 is still laid out as a 12-byte
            // overflow item.
            std::size_t size = (item.type & 0x7f) == 3 ? 12 : 3 + item.data.size();
            // Items are placed downwards from the page's end, each rounded up to an even size. On
            // a 512-byte page "main" needs 3 + 4 = 7 bytes, takes 8 and lands at 504; another
            // 7-byte item then lands at 496. A given offset leaves end where it was.
            std::size_t at = item.offset >= 0 ? static_cast<std::size_t>(item.offset)
                                              : (end -= size + (size & 1));
            put16(p, 26 + 2 * i, static_cast<std::uint16_t>(at));
            // A deliberately bad offset gets only the fields that fit between the offset
            // table and the page's end.
            std::size_t table_end = 26 + 2 * items.size();
            if ((item.type & 0x7f) == 3) {
                put_fitting(p, at, table_end, 2, [&] { p[at + 2] = item.type; });
                put_fitting(p, at + 4, table_end, 4, [&] { put32(p, at + 4, item.first_page); });
                put_fitting(p, at + 8, table_end, 4, [&] { put32(p, at + 8, item.total_length); });
            } else {
                put_fitting(p, at, table_end, 2,
                            [&] { put16(p, at, static_cast<std::uint16_t>(item.data.size())); });
                put_fitting(p, at + 2, table_end, 1, [&] { p[at + 2] = item.type; });
                for (std::size_t k = 0; k < item.data.size(); ++k) {
                    put_fitting(p, at + 3 + k, table_end, 1, [&] { p[at + 3 + k] = item.data[k]; });
                }
            }
        }
    }

    void internal(std::uint32_t page, const std::vector<ChildRef>& children,
                  std::uint8_t level = 2) {
        Bytes& p = header(page, 0, static_cast<std::uint16_t>(children.size()), 0, level, 3);
        std::size_t end = page_size_;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const ChildRef& child = children[i];
            std::size_t size = 12 + child.key_length;
            std::size_t at = child.offset >= 0 ? static_cast<std::size_t>(child.offset)
                                               : (end -= size + (size & 1));
            put16(p, 26 + 2 * i, static_cast<std::uint16_t>(at));
            std::size_t table_end = 26 + 2 * children.size();
            put_fitting(p, at, table_end, 2, [&] { put16(p, at, child.key_length); });
            put_fitting(p, at + 2, table_end, 1, [&] { p[at + 2] = child.type; });
            put_fitting(p, at + 4, table_end, 4, [&] { put32(p, at + 4, child.page); });
        }
    }

    // The bytes must fit behind the 26-byte header, so at most 486 of them on a 512-byte page. A
    // next of 0 ends the chain.
    void overflow_page(std::uint32_t page, const Bytes& bytes, std::uint32_t next) {
        Bytes& p = header(page, next, 1, static_cast<std::uint16_t>(bytes.size()), 0, 7);
        std::copy(bytes.begin(), bytes.end(), p.begin() + 26);
    }

    // A chain of internal pages, one child each, ending in a leaf holding one pair; returns
    // the chain's top page.  `levels` internal pages lie above the leaf.
    std::uint32_t chain(std::size_t levels) {
        std::uint32_t below = new_page();
        leaf(below, {data("deep-key"), data("deep-value")});
        for (std::size_t i = 0; i < levels; ++i) {
            std::uint32_t above = new_page();
            // The level runs from 2 to 251 and then starts again at 2, so a long chain still fits
            // the one-byte field and never gets the leaf's level 1 or the overflow page's 0.
            internal(above, {{below}}, static_cast<std::uint8_t>(2 + i % 250));
            below = above;
        }
        return below;
    }

    Bytes build(std::uint32_t root) {
        auto last = static_cast<std::uint32_t>(pages_.size() - 1);
        metadata(0, last, 1);
        // The sub-database's page number, 2, is stored big-endian whatever order the rest of the
        // image has, so its bytes are spelled out instead of going through put32.
        leaf(1, {data("main"), {1, {0, 0, 0, 2}}});
        metadata(2, last, root);
        Bytes image;
        for (const Bytes& p : pages_) image.insert(image.end(), p.begin(), p.end());
        return image;
    }

    std::uint32_t page_size() const { return page_size_; }

  private:
    template <typename Write>
    void put_fitting(Bytes&, std::size_t at, std::size_t table_end, std::size_t width,
                     Write write) const {
        // An item placed at offset 10 keeps its entry in the offset table while its fields are
        // dropped; written there, they would overwrite the page header.
        if (at >= table_end && at + width <= page_size_) write();
    }
    void put16(Bytes& p, std::size_t at, std::uint16_t v) const {
        p[at + (big_endian_ ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
        p[at + (big_endian_ ? 1 : 0)] = static_cast<std::uint8_t>(v);
    }
    void put32(Bytes& p, std::size_t at, std::uint32_t v) const {
        for (int i = 0; i < 4; ++i) {
            p[at + static_cast<std::size_t>(big_endian_ ? 3 - i : i)] =
                static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    Bytes& header(std::uint32_t page, std::uint32_t next, std::uint16_t entries,
                  std::uint16_t bytes, std::uint8_t level, std::uint8_t type) {
        Bytes& p = pages_.at(page);
        std::fill(p.begin(), p.end(), 0);
        // Log file 0 with offset 1 marks a cleanly closed page; the reader reports an offset of 0
        // or a file of 1 as a wallet in use.
        put32(p, 4, 1);
        put32(p, 8, page);
        put32(p, 16, next);
        put16(p, 20, entries);
        put16(p, 22, bytes);
        p[24] = level;
        p[25] = type;
        return p;
    }
    void metadata(std::uint32_t page, std::uint32_t last, std::uint32_t root) {
        Bytes& p = pages_.at(page);
        std::fill(p.begin(), p.end(), 0);
        put32(p, 4, 1);
        put32(p, 8, page);
        // The magic is written in the image's own byte order, which is how the reader tells the
        // two orders apart.
        put32(p, 12, 0x00053162);
        put32(p, 16, 9);
        put32(p, 20, page_size_);
        p[25] = 9;
        put32(p, 32, last);
        put32(p, 48, 0x20);
        put32(p, 88, root);
    }

    std::uint32_t page_size_;
    bool big_endian_;
    std::vector<Bytes> pages_;
};
