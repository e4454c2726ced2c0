#include "ffi/decode_request.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ffi/decode_records.h"
#include "ffi/json_fields.h"

namespace dwc {
namespace {

using namespace requests;

template <typename Kind>
struct Schema;

template <>
struct Schema<NewKey> {
    static constexpr std::string_view name = "NewKey";
    static inline const std::array<FieldRule<NewKey>, 0> fields{};
};

template <>
struct Schema<ParseKey> {
    static constexpr std::string_view name = "ParseKey";
    static inline const std::array<FieldRule<ParseKey>, 1> fields = {{
        {"text", true,
         [](const JsonValue& v, ParseKey& r) { return store(r.text, decode_secret_text(v)); }},
    }};
};

template <>
struct Schema<KeyInfo> {
    static constexpr std::string_view name = "KeyInfo";
    static inline const std::array<FieldRule<KeyInfo>, 2> fields = {{
        {"key", true,
         [](const JsonValue& v, KeyInfo& r) { return store(r.key, decode_secret_text(v)); }},
        {"versions", false,
         [](const JsonValue& v, KeyInfo& r) {
             return store_optional(r.versions, v, decode_versions);
         }},
    }};
};

template <>
struct Schema<Wif> {
    static constexpr std::string_view name = "Wif";
    static inline const std::array<FieldRule<Wif>, 2> fields = {{
        {"key", true,
         [](const JsonValue& v, Wif& r) { return store(r.key, decode_secret_text(v)); }},
        {"versions", false,
         [](const JsonValue& v, Wif& r) { return store_optional(r.versions, v, decode_versions); }},
    }};
};

template <>
struct Schema<DecodeAddress> {
    static constexpr std::string_view name = "DecodeAddress";
    static inline const std::array<FieldRule<DecodeAddress>, 2> fields = {{
        {"address", true,
         [](const JsonValue& v, DecodeAddress& r) { return store(r.address, decode_text(v)); }},
        {"versions", false,
         [](const JsonValue& v, DecodeAddress& r) {
             return store_optional(r.versions, v, decode_versions);
         }},
    }};
};

template <>
struct Schema<DepositAddress> {
    static constexpr std::string_view name = "DepositAddress";
    static inline const std::array<FieldRule<DepositAddress>, 3> fields = {{
        {"address", true,
         [](const JsonValue& v, DepositAddress& r) { return store(r.address, decode_text(v)); }},
        {"signers", true,
         [](const JsonValue& v, DepositAddress& r) { return store(r.signers, decode_signers(v)); }},
        {"versions", false,
         [](const JsonValue& v, DepositAddress& r) {
             return store_optional(r.versions, v, decode_versions);
         }},
    }};
};

template <>
struct Schema<PegOutData> {
    static constexpr std::string_view name = "PegOutData";
    static inline const std::array<FieldRule<PegOutData>, 2> fields = {{
        {"address", true,
         [](const JsonValue& v, PegOutData& r) { return store(r.address, decode_text(v)); }},
        {"versions", false,
         [](const JsonValue& v, PegOutData& r) {
             return store_optional(r.versions, v, decode_versions);
         }},
    }};
};

template <>
struct Schema<ParseLtc> {
    static constexpr std::string_view name = "ParseLtc";
    static inline const std::array<FieldRule<ParseLtc>, 1> fields = {{
        {"text", true,
         [](const JsonValue& v, ParseLtc& r) { return store(r.text, decode_text(v)); }},
    }};
};

template <>
struct Schema<FormatLtc> {
    static constexpr std::string_view name = "FormatLtc";
    static inline const std::array<FieldRule<FormatLtc>, 1> fields = {{
        {"litoshis", true,
         [](const JsonValue& v, FormatLtc& r) { return store(r.litoshis, decode_u64(v)); }},
    }};
};

template <>
struct Schema<PlanPayment> {
    static constexpr std::string_view name = "PlanPayment";
    static inline const std::array<FieldRule<PlanPayment>, 8> fields = {{
        {"fromAddress", true,
         [](const JsonValue& v, PlanPayment& r) { return store(r.from_address, decode_text(v)); }},
        {"utxos", true,
         [](const JsonValue& v, PlanPayment& r) { return store(r.utxos, decode_utxos(v)); }},
        {"rawTxs", true,
         [](const JsonValue& v, PlanPayment& r) { return store(r.raw_txs, decode_raw_txs(v)); }},
        {"toAddress", true,
         [](const JsonValue& v, PlanPayment& r) { return store(r.to_address, decode_text(v)); }},
        {"amount", true,
         [](const JsonValue& v, PlanPayment& r) { return store(r.amount, decode_text(v)); }},
        {"data", false,
         [](const JsonValue& v, PlanPayment& r) { return store_optional(r.data, v, decode_text); }},
        {"versions", false,
         [](const JsonValue& v, PlanPayment& r) {
             return store_optional(r.versions, v, decode_versions);
         }},
        {"feeRate", false,
         [](const JsonValue& v, PlanPayment& r) {
             return store_optional(r.fee_rate, v, decode_u64);
         }},
    }};
};

template <>
struct Schema<DecodeTx> {
    static constexpr std::string_view name = "DecodeTx";
    static inline const std::array<FieldRule<DecodeTx>, 2> fields = {{
        {"hex", true, [](const JsonValue& v, DecodeTx& r) { return store(r.hex, decode_text(v)); }},
        {"versions", false,
         [](const JsonValue& v, DecodeTx& r) {
             return store_optional(r.versions, v, decode_versions);
         }},
    }};
};

template <>
struct Schema<BuildPayment> {
    static constexpr std::string_view name = "BuildPayment";
    static inline const std::array<FieldRule<BuildPayment>, 8> fields = {{
        {"key", true,
         [](const JsonValue& v, BuildPayment& r) { return store(r.key, decode_secret_text(v)); }},
        {"utxos", true,
         [](const JsonValue& v, BuildPayment& r) { return store(r.utxos, decode_utxos(v)); }},
        {"rawTxs", true,
         [](const JsonValue& v, BuildPayment& r) { return store(r.raw_txs, decode_raw_txs(v)); }},
        {"toAddress", true,
         [](const JsonValue& v, BuildPayment& r) { return store(r.to_address, decode_text(v)); }},
        {"amount", true,
         [](const JsonValue& v, BuildPayment& r) { return store(r.amount, decode_text(v)); }},
        {"data", false,
         [](const JsonValue& v, BuildPayment& r) {
             return store_optional(r.data, v, decode_text);
         }},
        {"versions", false,
         [](const JsonValue& v, BuildPayment& r) {
             return store_optional(r.versions, v, decode_versions);
         }},
        {"feeRate", false,
         [](const JsonValue& v, BuildPayment& r) {
             return store_optional(r.fee_rate, v, decode_u64);
         }},
    }};
};

template <>
struct Schema<AddressesForKey> {
    static constexpr std::string_view name = "AddressesForKey";
    static inline const std::array<FieldRule<AddressesForKey>, 3> fields = {{
        {"key", true,
         [](const JsonValue& v, AddressesForKey& r) {
             return store(r.key, decode_secret_text(v));
         }},
        {"compressed", true,
         [](const JsonValue& v, AddressesForKey& r) {
             return store(r.compressed, decode_boolean(v));
         }},
        {"versions", false,
         [](const JsonValue& v, AddressesForKey& r) {
             return store_optional(r.versions, v, decode_versions);
         }},
    }};
};

template <>
struct Schema<PlanSweep> {
    static constexpr std::string_view name = "PlanSweep";
    static inline const std::array<FieldRule<PlanSweep>, 6> fields = {{
        {"inputs", true,
         [](const JsonValue& v, PlanSweep& r) { return store(r.inputs, decode_sweep_inputs(v)); }},
        {"keys", true,
         [](const JsonValue& v, PlanSweep& r) { return store(r.keys, decode_imported_keys(v)); }},
        {"rawTxs", true,
         [](const JsonValue& v, PlanSweep& r) { return store(r.raw_txs, decode_raw_txs(v)); }},
        {"toAddress", true,
         [](const JsonValue& v, PlanSweep& r) { return store(r.to_address, decode_text(v)); }},
        {"feeRate", false,
         [](const JsonValue& v, PlanSweep& r) {
             return store_optional(r.fee_rate, v, decode_u64);
         }},
        {"versions", false,
         [](const JsonValue& v, PlanSweep& r) {
             return store_optional(r.versions, v, decode_versions);
         }},
    }};
};

template <>
struct Schema<InspectWalletDat> {
    static constexpr std::string_view name = "InspectWalletDat";
    static inline const std::array<FieldRule<InspectWalletDat>, 1> fields = {{
        {"path", true,
         [](const JsonValue& v, InspectWalletDat& r) { return store(r.path, decode_text(v)); }},
    }};
};

template <>
struct Schema<OpenWalletDat> {
    static constexpr std::string_view name = "OpenWalletDat";
    static inline const std::array<FieldRule<OpenWalletDat>, 3> fields = {{
        {"path", true,
         [](const JsonValue& v, OpenWalletDat& r) { return store(r.path, decode_text(v)); }},
        {"passphrase", false,
         [](const JsonValue& v, OpenWalletDat& r) {
             return store_optional(r.passphrase, v, decode_secret_text);
         }},
        {"gap", false,
         [](const JsonValue& v, OpenWalletDat& r) { return store_optional(r.gap, v, decode_u32); }},
    }};
};

template <>
struct Schema<PlanSweepSession> {
    static constexpr std::string_view name = "PlanSweepSession";
    static inline const std::array<FieldRule<PlanSweepSession>, 5> fields = {{
        {"session", true,
         [](const JsonValue& v, PlanSweepSession& r) { return store(r.session, decode_text(v)); }},
        {"inputs", true,
         [](const JsonValue& v, PlanSweepSession& r) {
             return store(r.inputs, decode_session_inputs(v));
         }},
        {"rawTxs", true,
         [](const JsonValue& v, PlanSweepSession& r) {
             return store(r.raw_txs, decode_raw_txs(v));
         }},
        {"toAddress", true,
         [](const JsonValue& v, PlanSweepSession& r) {
             return store(r.to_address, decode_text(v));
         }},
        {"feeRate", false,
         [](const JsonValue& v, PlanSweepSession& r) {
             return store_optional(r.fee_rate, v, decode_u64);
         }},
    }};
};

template <>
struct Schema<BuildSweepSession> {
    static constexpr std::string_view name = "BuildSweepSession";
    static inline const std::array<FieldRule<BuildSweepSession>, 6> fields = {{
        {"session", true,
         [](const JsonValue& v, BuildSweepSession& r) { return store(r.session, decode_text(v)); }},
        {"inputs", true,
         [](const JsonValue& v, BuildSweepSession& r) {
             return store(r.inputs, decode_session_inputs(v));
         }},
        {"rawTxs", true,
         [](const JsonValue& v, BuildSweepSession& r) {
             return store(r.raw_txs, decode_raw_txs(v));
         }},
        {"toAddress", true,
         [](const JsonValue& v, BuildSweepSession& r) {
             return store(r.to_address, decode_text(v));
         }},
        {"feeRate", false,
         [](const JsonValue& v, BuildSweepSession& r) {
             return store_optional(r.fee_rate, v, decode_u64);
         }},
        {"unsignedHex", true,
         [](const JsonValue& v, BuildSweepSession& r) {
             return store(r.unsigned_hex, decode_text(v));
         }},
    }};
};

template <>
struct Schema<CloseSession> {
    static constexpr std::string_view name = "CloseSession";
    static inline const std::array<FieldRule<CloseSession>, 1> fields = {{
        {"session", true,
         [](const JsonValue& v, CloseSession& r) { return store(r.session, decode_text(v)); }},
    }};
};

template <>
struct Schema<BuildSweep> {
    static constexpr std::string_view name = "BuildSweep";
    static inline const std::array<FieldRule<BuildSweep>, 7> fields = {{
        {"inputs", true,
         [](const JsonValue& v, BuildSweep& r) { return store(r.inputs, decode_sweep_inputs(v)); }},
        {"keys", true,
         [](const JsonValue& v, BuildSweep& r) { return store(r.keys, decode_imported_keys(v)); }},
        {"rawTxs", true,
         [](const JsonValue& v, BuildSweep& r) { return store(r.raw_txs, decode_raw_txs(v)); }},
        {"toAddress", true,
         [](const JsonValue& v, BuildSweep& r) { return store(r.to_address, decode_text(v)); }},
        {"feeRate", false,
         [](const JsonValue& v, BuildSweep& r) {
             return store_optional(r.fee_rate, v, decode_u64);
         }},
        {"versions", false,
         [](const JsonValue& v, BuildSweep& r) {
             return store_optional(r.versions, v, decode_versions);
         }},
        {"unsignedHex", false,
         [](const JsonValue& v, BuildSweep& r) {
             return store_optional(r.unsigned_hex, v, decode_text);
         }},
    }};
};

template <typename Kind>
kesto::Result<Request> decode_kind_members(const std::vector<JsonMember>& members) {
    auto kind = decode_members(members, Schema<Kind>::fields);
    if (!kind) return std::move(kind).failure();
    return Request(std::in_place_type<Kind>, std::move(*kind));
}

template <typename Kind>
kesto::Result<Request> decode_kind_elements(const std::vector<JsonValue>& elements) {
    const std::size_t count = Schema<Kind>::fields.size();
    const std::string expected = "struct variant Request::" + std::string(Schema<Kind>::name) +
                                 " with " + element_count(count);
    auto kind = decode_elements(elements, Schema<Kind>::fields, expected);
    if (!kind) return std::move(kind).failure();
    return Request(std::in_place_type<Kind>, std::move(*kind));
}

using MembersDecoder = kesto::Result<Request> (*)(const std::vector<JsonMember>&);
using ElementsDecoder = kesto::Result<Request> (*)(const std::vector<JsonValue>&);

template <std::size_t... I>
constexpr std::array<MembersDecoder, sizeof...(I)> members_decoders(std::index_sequence<I...>) {
    return {&decode_kind_members<std::variant_alternative_t<I, Request>>...};
}

template <std::size_t... I>
constexpr std::array<ElementsDecoder, sizeof...(I)> elements_decoders(std::index_sequence<I...>) {
    return {&decode_kind_elements<std::variant_alternative_t<I, Request>>...};
}

constexpr auto members_by_kind = members_decoders(std::make_index_sequence<request_kind_count>());
constexpr auto elements_by_kind = elements_decoders(std::make_index_sequence<request_kind_count>());

std::string unknown_variant(std::string_view op) {
    std::string message = "unknown variant `" + std::string(op) + "`, expected one of ";
    for (std::size_t i = 0; i < request_ops.size(); ++i) {
        if (i != 0) message += ", ";
        message += "`" + std::string(request_ops[i]) + "`";
    }
    return message;
}

// The value of "op", or the first element of the array form: the kind number.
kesto::Result<std::size_t> read_op(JsonReader& reader) {
    reader.skip_whitespace();
    if (reader.at_end()) return kesto::Failure{reader.error("EOF while parsing a value")};
    const char first = reader.peek();
    if (first == '[' || first == '{') {
        const JsonValue shape =
            first == '[' ? JsonValue(JsonValue::Elements{}) : JsonValue(JsonValue::Members{});
        return kesto::Failure{reader.error(invalid_type(shape, "variant identifier"))};
    }
    if (first != '"') {
        auto value = reader.read_value();
        if (!value) return std::move(value).failure();
        return kesto::Failure{reader.error(invalid_type(*value, "variant identifier"))};
    }
    auto op = reader.read_string();
    if (!op) return std::move(op).failure();
    const auto found = std::find(request_ops.begin(), request_ops.end(), op->view());
    if (found == request_ops.end())
        return kesto::Failure{reader.error(unknown_variant(op->view()))};
    return static_cast<std::size_t>(found - request_ops.begin());
}

kesto::Result<Request> decode_object_form(JsonReader& reader) {
    if (auto entered = reader.enter(); !entered) return std::move(entered).failure();
    reader.advance();
    std::vector<JsonMember> members;
    std::optional<std::size_t> kind;
    reader.skip_whitespace();
    bool more = reader.at_end() || reader.peek() != '}';
    while (more) {
        reader.skip_whitespace();
        if (reader.at_end()) return kesto::Failure{reader.error("EOF while parsing an object")};
        if (reader.peek() != '"')
            return kesto::Failure{reader.error_at_next("key must be a string")};
        auto name = reader.read_string();
        if (!name) return std::move(name).failure();
        const bool is_op = name->view() == "op";
        if (is_op && kind) return kesto::Failure{reader.error(duplicate_field("op"))};
        reader.skip_whitespace();
        if (reader.at_end()) return kesto::Failure{reader.error("EOF while parsing an object")};
        if (reader.peek() != ':') return kesto::Failure{reader.error_at_next("expected `:`")};
        reader.advance();
        if (is_op) {
            auto op = read_op(reader);
            if (!op) return std::move(op).failure();
            kind = *op;
        } else {
            auto value = reader.read_value();
            if (!value) return std::move(value).failure();
            members.push_back(JsonMember{std::move(*name), std::move(*value)});
        }
        reader.skip_whitespace();
        if (reader.at_end()) return kesto::Failure{reader.error("EOF while parsing an object")};
        const char c = reader.peek();
        if (c == '}') break;
        if (c != ',') return kesto::Failure{reader.error_at_next("expected `,` or `}`")};
        reader.advance();
        reader.skip_whitespace();
        if (!reader.at_end() && reader.peek() == '}') {
            return kesto::Failure{reader.error_at_next("trailing comma")};
        }
    }
    reader.advance();  // the closing brace
    reader.leave();
    if (!kind) return kesto::Failure{reader.error(missing_field("op"))};
    return members_by_kind[*kind](members);
}

kesto::Result<Request> decode_array_form(JsonReader& reader) {
    if (auto entered = reader.enter(); !entered) return std::move(entered).failure();
    reader.advance();
    reader.skip_whitespace();
    if (reader.at_end()) return kesto::Failure{reader.error("EOF while parsing a list")};
    if (reader.peek() == ']') {
        reader.advance();
        return kesto::Failure{reader.error(missing_field("op"))};
    }
    auto kind = read_op(reader);
    if (!kind) return std::move(kind).failure();
    std::vector<JsonValue> elements;
    while (true) {
        reader.skip_whitespace();
        if (reader.at_end()) return kesto::Failure{reader.error("EOF while parsing a list")};
        const char c = reader.peek();
        if (c == ']') break;
        if (c != ',') return kesto::Failure{reader.error_at_next("expected `,` or `]`")};
        reader.advance();
        reader.skip_whitespace();
        if (!reader.at_end() && reader.peek() == ']') {
            return kesto::Failure{reader.error_at_next("trailing comma")};
        }
        auto element = reader.read_value();
        if (!element) return std::move(element).failure();
        elements.push_back(std::move(*element));
    }
    reader.advance();  // the closing bracket
    reader.leave();
    return elements_by_kind[*kind](elements);
}

}  // namespace

kesto::Result<Request> decode_request(JsonReader& reader) {
    reader.skip_whitespace();
    if (reader.at_end()) return kesto::Failure{reader.error("EOF while parsing a value")};
    if (reader.peek() == '{') return decode_object_form(reader);
    if (reader.peek() == '[') return decode_array_form(reader);
    auto value = reader.read_value();
    if (!value) return std::move(value).failure();
    return kesto::Failure{reader.error(invalid_type(*value, "internally tagged enum Request"))};
}

}  // namespace dwc
