#pragma once

#include <vector>

#include "secret/secure_bytes.h"

namespace walletdat {

// One key/value pair of a wallet's storage, as it was stored.  Either side can hold key
// material, so both are wiped when released.
struct RecordPair {
    kesto::SecureBytes key;
    kesto::SecureBytes value;

    friend bool operator==(const RecordPair&, const RecordPair&) = default;
};

using RecordPairs = std::vector<RecordPair>;

}  // namespace walletdat
