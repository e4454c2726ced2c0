#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lib/transaction.h"

// Whatever the bytes, parsing either fails with a message or yields a transaction that
// writes back to a form with the same id.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const dwc::ByteView raw(data, size);
    auto parsed = dwc::parse_transaction(raw);
    if (!parsed) return 0;
    const dwc::Bytes plain = dwc::serialize_tx(parsed->tx, false);
    if (plain.size() > parsed->plain.size()) std::abort();
    const bool witness_form = size > 5 && data[4] == 0 && data[5] == 1;
    const dwc::Bytes rewritten = dwc::serialize_tx(parsed->tx, witness_form);
    if (rewritten.size() > size) std::abort();
    // Without inputs the rewritten form is ambiguous: 00 01 after the version reads as the
    // witness marker, so it may fail to read back or read back as another transaction.
    if (parsed->tx.inputs.empty()) return 0;
    auto again = dwc::parse_transaction(rewritten);
    if (!again) std::abort();
    if (again->tx.outputs != parsed->tx.outputs ||
        again->tx.inputs.size() != parsed->tx.inputs.size())
        std::abort();
    if (dwc::txid_of_plain(again->plain) != dwc::txid_of_plain(plain)) std::abort();
    return 0;
}
