#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "error/error.h"
#include "error/stop.h"
#include "records/record_pair.h"

namespace walletdat::bdb {

// Where the reader finds a file's bytes: read a page at a time, so that what it holds is
// bounded by the records it keeps, not by the file.
class PageFile {
  public:
    virtual ~PageFile() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `buffer` from `offset`.  Returns: the count read, fewer only at the file's end.
    virtual error::Result<std::size_t> read_at(std::uint64_t offset,
                                               std::span<std::uint8_t> buffer) = 0;
};

// Which records the reader keeps whole; the others keep their key alone, or are dropped.
enum class Keep : std::uint8_t { Everything, WalletRecords };

// Reads the pairs as read_records(image) does, from a file read page by page, looking at
// `stop` between pages (Cancelled).  With Keep::WalletRecords, the value of a record whose
// type the wallet never reads is not read (its key is kept), and a record of no wallet
// type is left out.
error::Result<RecordPairs> read_records(PageFile& file, StopToken stop = {},
                                        Keep keep = Keep::Everything);

// Reads every key/value pair of the sub-database "main" of a Berkeley DB B-tree file held
// whole in memory, checking each page it touches; either byte order.  The pairs of the
// rightmost leaf come first; within a leaf they keep their order.
// Returns: the pairs, or NotAWallet, Unsupported, InUse or Corrupt.
// In: image: every byte of the file; keep: as for a file read page by page.
error::Result<RecordPairs> read_records(std::span<const std::uint8_t> image,
                                        Keep keep = Keep::Everything);

// The checks read_records makes of the first page against the file's size, so that a file
// far longer than its pages say is refused before it is read.
// Returns: nothing, or the failure read_records gives for a file of that size.
// In: first_page: the file's first min(size, 512) bytes.
error::Result<void> check_file_size(std::span<const std::uint8_t> first_page,
                                    std::uint64_t file_size);

}  // namespace walletdat::bdb
