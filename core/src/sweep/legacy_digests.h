#pragma once

#include <cstddef>

#include "crypto/hash.h"
#include "lib/transaction.h"

namespace dwc::sweep {

/* The pre-segwit SIGHASH_ALL digests of a transaction's inputs, streamed into the hash
 * rather than built as one copy of the transaction per input: the parts that every input's
 * preimage shares are serialised once.  Each digest equals legacy_sighash of the same input.
 *
 * Args: tx: must outlive this object and keep its inputs, outputs, version and locktime.
 */
class LegacyDigests {
  public:
    explicit LegacyDigests(const Transaction& tx);

    // The digest of input `index` (below the number of inputs), whose spent script is the
    // script code.
    kesto::Hash256 digest(std::size_t index) const;

  private:
    const Transaction& tx_;
    Bytes head_;    // version and input count
    Bytes inputs_;  // every input with an empty script, 41 bytes each
    Bytes tail_;    // outputs, locktime and the hash type
};

}  // namespace dwc::sweep
