#include "ffi/decode_records.h"

#include <array>
#include <string_view>

#include "ffi/json_fields.h"

namespace dwc {
namespace {

template <typename Record, std::size_t N>
kesto::Result<Record> decode_record(const JsonValue& value,
                                    const std::array<FieldRule<Record>, N>& fields,
                                    std::string_view name) {
    const std::string expected = "struct " + std::string(name);
    switch (value.type()) {
        case JsonValue::Type::Object:
            return decode_members(value.members(), fields);
        case JsonValue::Type::Array:
            return decode_elements(value.elements(), fields,
                                   expected + " with " + element_count(N));
        default:
            return kesto::Failure{invalid_type(value, expected)};
    }
}

template <typename Record>
kesto::Result<std::vector<Record>> decode_list(const JsonValue& value,
                                               kesto::Result<Record> (*decode)(const JsonValue&)) {
    if (value.type() != JsonValue::Type::Array)
        return kesto::Failure{invalid_type(value, "a sequence")};
    std::vector<Record> list;
    list.reserve(value.elements().size());
    for (const JsonValue& element : value.elements()) {
        auto record = decode(element);
        if (!record) return std::move(record).failure();
        list.push_back(std::move(*record));
    }
    return list;
}

kesto::Result<std::vector<std::string>> decode_texts(const JsonValue& value) {
    return decode_list<std::string>(value, decode_text);
}

const std::array<FieldRule<Versions>, 4> versions_fields = {{
    {"p2pkh", true, [](const JsonValue& v, Versions& r) { return store(r.p2pkh, decode_u8(v)); }},
    {"p2sh", true, [](const JsonValue& v, Versions& r) { return store(r.p2sh, decode_u8(v)); }},
    {"wif", true, [](const JsonValue& v, Versions& r) { return store(r.wif, decode_u8(v)); }},
    {"hrp", true, [](const JsonValue& v, Versions& r) { return store(r.hrp, decode_text(v)); }},
}};

const std::array<FieldRule<Utxo>, 5> utxo_fields = {{
    {"txid", true, [](const JsonValue& v, Utxo& r) { return store(r.txid, decode_text(v)); }},
    {"vout", true, [](const JsonValue& v, Utxo& r) { return store(r.vout, decode_u32(v)); }},
    {"value", true, [](const JsonValue& v, Utxo& r) { return store(r.value, decode_text(v)); }},
    {"script", true, [](const JsonValue& v, Utxo& r) { return store(r.script, decode_text(v)); }},
    {"confirmations", true,
     [](const JsonValue& v, Utxo& r) { return store(r.confirmations, decode_i64(v)); }},
}};

const std::array<FieldRule<Signers>, 2> signers_fields = {{
    {"required", true,
     [](const JsonValue& v, Signers& r) { return store(r.required, decode_u8(v)); }},
    {"publicKeys", true,
     [](const JsonValue& v, Signers& r) { return store(r.public_keys, decode_texts(v)); }},
}};

const std::array<FieldRule<SweepInput>, 3> sweep_input_fields = {{
    {"txid", true, [](const JsonValue& v, SweepInput& r) { return store(r.txid, decode_text(v)); }},
    {"vout", true, [](const JsonValue& v, SweepInput& r) { return store(r.vout, decode_u32(v)); }},
    {"keyIndex", true,
     [](const JsonValue& v, SweepInput& r) { return store(r.key_index, decode_usize(v)); }},
}};

const std::array<FieldRule<SessionInput>, 3> session_input_fields = {{
    {"txid", true,
     [](const JsonValue& v, SessionInput& r) { return store(r.txid, decode_text(v)); }},
    {"vout", true,
     [](const JsonValue& v, SessionInput& r) { return store(r.vout, decode_u32(v)); }},
    {"keyRef", true,
     [](const JsonValue& v, SessionInput& r) { return store(r.key_ref, decode_usize(v)); }},
}};

const std::array<FieldRule<ImportedKey>, 2> imported_key_fields = {{
    {"key", true,
     [](const JsonValue& v, ImportedKey& r) { return store(r.key, decode_secret_text(v)); }},
    {"compressed", true,
     [](const JsonValue& v, ImportedKey& r) { return store(r.compressed, decode_boolean(v)); }},
}};

}  // namespace

kesto::Result<Versions> decode_versions(const JsonValue& value) {
    return decode_record(value, versions_fields, "Versions");
}

kesto::Result<Signers> decode_signers(const JsonValue& value) {
    return decode_record(value, signers_fields, "Signers");
}

kesto::Result<Utxo> decode_utxo(const JsonValue& value) {
    return decode_record(value, utxo_fields, "Utxo");
}

kesto::Result<SweepInput> decode_sweep_input(const JsonValue& value) {
    return decode_record(value, sweep_input_fields, "SweepInput");
}

kesto::Result<SessionInput> decode_session_input(const JsonValue& value) {
    return decode_record(value, session_input_fields, "SessionInput");
}

kesto::Result<ImportedKey> decode_imported_key(const JsonValue& value) {
    return decode_record(value, imported_key_fields, "ImportedKey");
}

kesto::Result<std::vector<Utxo>> decode_utxos(const JsonValue& value) {
    return decode_list<Utxo>(value, decode_utxo);
}

kesto::Result<std::vector<SweepInput>> decode_sweep_inputs(const JsonValue& value) {
    return decode_list<SweepInput>(value, decode_sweep_input);
}

kesto::Result<std::vector<SessionInput>> decode_session_inputs(const JsonValue& value) {
    return decode_list<SessionInput>(value, decode_session_input);
}

kesto::Result<std::vector<ImportedKey>> decode_imported_keys(const JsonValue& value) {
    return decode_list<ImportedKey>(value, decode_imported_key);
}

kesto::Result<RawTxs> decode_raw_txs(const JsonValue& value) {
    if (value.type() != JsonValue::Type::Object)
        return kesto::Failure{invalid_type(value, "a map")};
    RawTxs raw_txs;
    for (const JsonMember& member : value.members()) {
        auto raw = decode_text(member.value);
        if (!raw) return std::move(raw).failure();
        raw_txs.insert_or_assign(std::string(member.name.view()), std::move(*raw));
    }
    return raw_txs;
}

}  // namespace dwc
