#pragma once

#include <cstdint>
#include <vector>

#include "common/secret/secure_bytes.h"

namespace walletdat {

// One key/value pair of a wallet's storage, as it was stored.  Either side can hold key
// material, so both are wiped when released.
struct RecordPair {
    kesto::SecureBytes key;
    kesto::SecureBytes value;

    friend bool operator==(const RecordPair&, const RecordPair&) = default;
};

using RecordPairs = std::vector<RecordPair>;

// The most bytes one record's key or value can hold; a wallet's largest, a transaction,
// stays far below.  A larger one is damage, refused before it is read.
inline constexpr std::uint64_t max_record_bytes = 16u << 20;

}  // namespace walletdat
