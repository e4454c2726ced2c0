/*
 * Turns held JSON values into the typed records of a request. Each record has a Schema, a
 * compile-time table pairing a JSON name with the member it fills and the decoder of its value.
 * decode_record hands that table to the by-name or by-position walker, according to the JSON type
 * of the value. The list decoders run a record decoder over an array, and the request tables use
 * the public functions here as field decoders. No state is shared between calls.
 */
#include "ffi/decode_records.h"

#include <string>
#include <string_view>
#include <tuple>

#include "ffi/json_fields.h"

namespace dwc {
namespace {

// The name of a record in decoding messages, and its fields.
template <typename Record>
struct Schema;

// The order of entries is part of the format: the array form [1, 2, 3, "x"] fills p2pkh, p2sh, wif
// and hrp in turn. Swapping two decode_u8 entries would still compile and silently change what
// such arrays mean.
template <>
struct Schema<Versions> {
    static constexpr std::string_view name = "Versions";
    static constexpr std::tuple fields{
        required("p2pkh", &Versions::p2pkh, decode_u8),
        required("p2sh", &Versions::p2sh, decode_u8),
        required("wif", &Versions::wif, decode_u8),
        required("hrp", &Versions::hrp, decode_text),
    };
};

template <typename Record>
kesto::Result<std::vector<Record>> decode_list(const JsonValue& value, Decoder<Record> decode) {
    if (value.type() != JsonValue::Type::Array)
        return kesto::Failure{invalid_type(value, "a sequence")};
    std::vector<Record> list;
    // Reserving the full count means push_back never reallocates. An empty array gives an empty
    // list, not a failure.
    list.reserve(value.elements().size());
    for (const JsonValue& element : value.elements()) {
        auto record = decode(element);
        // The failure is passed on as it is, without the index of the element, and the records
        // decoded so far are dropped.
        if (!record) return std::move(record).failure();
        list.push_back(std::move(*record));
    }
    return list;
}

kesto::Result<std::vector<std::string>> decode_texts(const JsonValue& value) {
    return decode_list<std::string>(value, decode_text);
}

template <>
struct Schema<Signers> {
    static constexpr std::string_view name = "Signers";
    static constexpr std::tuple fields{
        required("required", &Signers::required, decode_u8),
        required("publicKeys", &Signers::public_keys, decode_texts),
    };
};

template <>
struct Schema<Utxo> {
    static constexpr std::string_view name = "Utxo";
    static constexpr std::tuple fields{
        required("txid", &Utxo::txid, decode_text),
        required("vout", &Utxo::vout, decode_u32),
        required("value", &Utxo::value, decode_text),
        required("script", &Utxo::script, decode_text),
        required("confirmations", &Utxo::confirmations, decode_i64),
    };
};

template <>
struct Schema<SweepInput> {
    static constexpr std::string_view name = "SweepInput";
    static constexpr std::tuple fields{
        required("txid", &SweepInput::txid, decode_text),
        required("vout", &SweepInput::vout, decode_u32),
        required("keyIndex", &SweepInput::key_index, decode_usize),
    };
};

// In the array form this looks just like a SweepInput, a text and two numbers; the kind of the
// request decides whether the last one is a keyRef or a keyIndex.
template <>
struct Schema<session::SessionInput> {
    static constexpr std::string_view name = "SessionInput";
    static constexpr std::tuple fields{
        required("txid", &session::SessionInput::txid, decode_text),
        required("vout", &session::SessionInput::vout, decode_u32),
        required("keyRef", &session::SessionInput::key_ref, decode_usize),
    };
};

template <>
struct Schema<ImportedKey> {
    static constexpr std::string_view name = "ImportedKey";
    static constexpr std::tuple fields{
        required("key", &ImportedKey::key, decode_secret_text),
        required("compressed", &ImportedKey::compressed, decode_boolean),
    };
};

// An object (fields by name) or an array (fields by position).
template <typename Record>
kesto::Result<Record> decode_record(const JsonValue& value) {
    // Only the array and wrong-type messages use the name; the object branch is not given it.
    constexpr std::string_view name = Schema<Record>::name;
    switch (value.type()) {
        case JsonValue::Type::Object:
            return decode_members<Record>(value.members(), Schema<Record>::fields);
        case JsonValue::Type::Array:
            return decode_elements<Record>(value.elements(), Schema<Record>::fields, "struct ",
                                           name);
        default:
            return kesto::Failure{invalid_type(value, "struct " + std::string(name))};
    }
}

}  // namespace

kesto::Result<Versions> decode_versions(const JsonValue& value) {
    return decode_record<Versions>(value);
}

kesto::Result<Signers> decode_signers(const JsonValue& value) {
    return decode_record<Signers>(value);
}

kesto::Result<Utxo> decode_utxo(const JsonValue& value) {
    return decode_record<Utxo>(value);
}

kesto::Result<SweepInput> decode_sweep_input(const JsonValue& value) {
    return decode_record<SweepInput>(value);
}

kesto::Result<session::SessionInput> decode_session_input(const JsonValue& value) {
    return decode_record<session::SessionInput>(value);
}

kesto::Result<ImportedKey> decode_imported_key(const JsonValue& value) {
    return decode_record<ImportedKey>(value);
}

// Each element picks its own form, so one list may mix objects and arrays.
kesto::Result<std::vector<Utxo>> decode_utxos(const JsonValue& value) {
    return decode_list<Utxo>(value, decode_utxo);
}

kesto::Result<std::vector<SweepInput>> decode_sweep_inputs(const JsonValue& value) {
    return decode_list<SweepInput>(value, decode_sweep_input);
}

kesto::Result<std::vector<session::SessionInput>> decode_session_inputs(const JsonValue& value) {
    return decode_list<session::SessionInput>(value, decode_session_input);
}

kesto::Result<std::vector<ImportedKey>> decode_imported_keys(const JsonValue& value) {
    return decode_list<ImportedKey>(value, decode_imported_key);
}

// There is no array form here, because the member names are data and not fixed field names.
kesto::Result<RawTxs> decode_raw_txs(const JsonValue& value) {
    if (value.type() != JsonValue::Type::Object)
        return kesto::Failure{invalid_type(value, "a map")};
    RawTxs raw_txs;
    for (const JsonMember& member : value.members()) {
        auto raw = decode_text(member.value);
        if (!raw) return std::move(raw).failure();
        // A plain insert would keep the first of two equal names. A bad text fails the request
        // even if a later duplicate would have replaced it.
        raw_txs.insert_or_assign(std::string(member.name.view()), std::move(*raw));
    }
    return raw_txs;
}

}  // namespace dwc
