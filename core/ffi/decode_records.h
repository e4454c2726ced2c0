#pragma once

#include <vector>

#include "common/util/result.h"
#include "ffi/json_value.h"
#include "ffi/request.h"

// Decoders of the records that requests carry, from the held JSON value of one request field.
// A record is an object (fields by name, unknown names skipped) or an array (fields by
// position); each failure is the message that the request answers with.
namespace dwc {

kesto::Result<Versions> decode_versions(const JsonValue& value);
kesto::Result<Signers> decode_signers(const JsonValue& value);
kesto::Result<Utxo> decode_utxo(const JsonValue& value);
kesto::Result<SweepInput> decode_sweep_input(const JsonValue& value);
kesto::Result<session::SessionInput> decode_session_input(const JsonValue& value);
kesto::Result<ImportedKey> decode_imported_key(const JsonValue& value);

// Lists: an array whose elements are decoded in order; the first failing element's message.
kesto::Result<std::vector<Utxo>> decode_utxos(const JsonValue& value);
kesto::Result<std::vector<SweepInput>> decode_sweep_inputs(const JsonValue& value);
kesto::Result<std::vector<session::SessionInput>> decode_session_inputs(const JsonValue& value);
kesto::Result<std::vector<ImportedKey>> decode_imported_keys(const JsonValue& value);

// An object of texts by txid; a later member of the same name replaces an earlier one.
kesto::Result<RawTxs> decode_raw_txs(const JsonValue& value);

}  // namespace dwc
