#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/secret/secure_bytes.h"
#include "error/error.h"
#include "records/record_pair.h"
#include "records/wallet_file.h"

namespace walletdat::records {

// A read position within one side of a record.
struct Cursor {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

// Each reader takes the field at the cursor, returns it or the failure, and advances the
// cursor past it; on failure the cursor is left where it was.
error::Result<kesto::SecureBytes> read_var_bytes(Cursor& cursor);
error::Result<std::string> read_string(Cursor& cursor);
error::Result<Bytes> read_public_key(Cursor& cursor);
error::Result<std::uint32_t> read_u32(Cursor& cursor);
error::Result<std::uint64_t> read_u64(Cursor& cursor);
error::Result<DescriptorId> read_bytes32(Cursor& cursor);
error::Result<SeedId> read_bytes20(Cursor& cursor);

// Checks a stored double SHA-256 over the joined parts; 32 zero bytes pass untested.
// Returns: nothing, or Corrupt "{label} record fails its checksum".
error::Result<void> verify_record_checksum(std::span<const std::span<const std::uint8_t>> parts,
                                           std::span<const std::uint8_t, 32> stored,
                                           std::string_view label);

// What of a record parse_records reads, by the type its key starts with: nothing (no
// wallet type), the key alone (a type only counted), or the whole record.
enum class Need : std::uint8_t { Nothing, Key, Whole };
Need need_of(std::span<const std::uint8_t> key);

// Parses the pairs of a wallet's storage into a WalletFile; storage and network are left
// at their defaults for the caller to set.
// Returns: the file, or Corrupt for a damaged record of a kind whose damage is fatal.
error::Result<WalletFile> parse_records(const RecordPairs& pairs);

}  // namespace walletdat::records
