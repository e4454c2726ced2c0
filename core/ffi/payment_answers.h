#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/util/result.h"
#include "ffi/answer.h"
#include "lib/planner.h"
#include "lib/transaction.h"
#include "lib/versions.h"

// The conversions of the payment and transaction requests, and the one JSON form in which the
// wallet core shows an output (payment plans, sweep plans and decoded transactions alike).
namespace dwc {

// An optional "+" and decimal digits of an unsigned 64-bit value, nothing else.
// Returns: the litoshis, or "amount must be litoshis".
kesto::Result<std::uint64_t> parse_litoshis(std::string_view text);

// Absent or empty text gives no data; otherwise even-length hexadecimal of either case.
// Returns: the data, or "data is not hex".
kesto::Result<std::optional<Bytes>> parse_data_hex(const std::optional<std::string>& text);

// The planned-output object of an output by the class of its script:
// {"address", "kind": "address", "script", "value"},
// {"data", "kind": "data", "script", "value", "withdrawalTo": address or null} or
// {"kind": "other", "script", "value"}.
Answer planned_output_json(std::uint64_t value, std::span<const std::uint8_t> script,
                           const Versions& versions);

// planned_output_json of each output, in order.
Answer outputs_json(const std::vector<TxOut>& outputs, const Versions& versions);

// The answer of every build request: {"fee", "hex", "txid"}.
Answer signed_tx_json(const SignedTx& signed_tx);

}  // namespace dwc
