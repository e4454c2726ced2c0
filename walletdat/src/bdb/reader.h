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

}  // namespace walletdat::bdb
