#pragma once

#include <cstdint>
#include <span>

#include "error/error.h"
#include "records/record_pair.h"

namespace walletdat::bdb {

// Reads every key/value pair of the sub-database "main" of a Berkeley DB B-tree file held
// whole in memory, checking each page it touches; either byte order.  The pairs of the
// rightmost leaf come first; within a leaf they keep their order.
// Returns: the pairs, or NotAWallet, Unsupported, InUse or Corrupt.
// In: image: every byte of the file.
error::Result<RecordPairs> read_records(std::span<const std::uint8_t> image);

// The checks read_records makes of the first page against the file's size, so that a file
// far longer than its pages say is refused before it is read.
// Returns: nothing, or the failure read_records gives for a file of that size.
// In: first_page: the file's first min(size, 512) bytes.
error::Result<void> check_file_size(std::span<const std::uint8_t> first_page,
                                    std::uint64_t file_size);

}  // namespace walletdat::bdb
