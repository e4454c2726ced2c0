#include "ffi/decode_request.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "ffi/decode_records.h"
#include "ffi/json_fields.h"

namespace dwc {
namespace {

using namespace requests;

// The name of a kind in decoding messages, and its fields.
template <typename Kind>
struct Schema;

template <>
struct Schema<NewKey> {
    static constexpr std::string_view name = "NewKey";
    static constexpr std::tuple<> fields{};
};

template <>
struct Schema<ParseKey> {
    static constexpr std::string_view name = "ParseKey";
    static constexpr std::tuple fields{
        required("text", &ParseKey::text, decode_secret_text),
    };
};

template <>
struct Schema<KeyInfo> {
    static constexpr std::string_view name = "KeyInfo";
    static constexpr std::tuple fields{
        required("key", &KeyInfo::key, decode_secret_text),
        optional("versions", &KeyInfo::versions, decode_versions),
    };
};

template <>
struct Schema<Wif> {
    static constexpr std::string_view name = "Wif";
    static constexpr std::tuple fields{
        required("key", &Wif::key, decode_secret_text),
        optional("versions", &Wif::versions, decode_versions),
    };
};

template <>
struct Schema<DecodeAddress> {
    static constexpr std::string_view name = "DecodeAddress";
    static constexpr std::tuple fields{
        required("address", &DecodeAddress::address, decode_text),
        optional("versions", &DecodeAddress::versions, decode_versions),
    };
};

template <>
struct Schema<DepositAddress> {
    static constexpr std::string_view name = "DepositAddress";
    static constexpr std::tuple fields{
        required("address", &DepositAddress::address, decode_text),
        required("signers", &DepositAddress::signers, decode_signers),
        optional("versions", &DepositAddress::versions, decode_versions),
    };
};

template <>
struct Schema<PegOutData> {
    static constexpr std::string_view name = "PegOutData";
    static constexpr std::tuple fields{
        required("address", &PegOutData::address, decode_text),
        optional("versions", &PegOutData::versions, decode_versions),
    };
};

template <>
struct Schema<ParseLtc> {
    static constexpr std::string_view name = "ParseLtc";
    static constexpr std::tuple fields{
        required("text", &ParseLtc::text, decode_text),
    };
};

template <>
struct Schema<FormatLtc> {
    static constexpr std::string_view name = "FormatLtc";
    static constexpr std::tuple fields{
        required("litoshis", &FormatLtc::litoshis, decode_u64),
    };
};

constexpr std::tuple payment_terms{
    required("utxos", &PaymentTerms::utxos, decode_utxos),
    required("rawTxs", &PaymentTerms::raw_txs, decode_raw_txs),
    required("toAddress", &PaymentTerms::to_address, decode_text),
    required("amount", &PaymentTerms::amount, decode_text),
    optional("data", &PaymentTerms::data, decode_text),
    optional("versions", &PaymentTerms::versions, decode_versions),
    optional("feeRate", &PaymentTerms::fee_rate, decode_u64),
};

template <>
struct Schema<PlanPayment> {
    static constexpr std::string_view name = "PlanPayment";
    static constexpr auto fields =
        join(required("fromAddress", &PlanPayment::from_address, decode_text), payment_terms);
};

template <>
struct Schema<DecodeTx> {
    static constexpr std::string_view name = "DecodeTx";
    static constexpr std::tuple fields{
        required("hex", &DecodeTx::hex, decode_text),
        optional("versions", &DecodeTx::versions, decode_versions),
    };
};

template <>
struct Schema<BuildPayment> {
    static constexpr std::string_view name = "BuildPayment";
    static constexpr auto fields =
        join(required("key", &BuildPayment::key, decode_secret_text), payment_terms);
};

template <>
struct Schema<AddressesForKey> {
    static constexpr std::string_view name = "AddressesForKey";
    static constexpr std::tuple fields{
        required("key", &AddressesForKey::key, decode_secret_text),
        required("compressed", &AddressesForKey::compressed, decode_boolean),
        optional("versions", &AddressesForKey::versions, decode_versions),
    };
};

template <>
struct Schema<PlanSweep> {
    static constexpr std::string_view name = "PlanSweep";
    static constexpr std::tuple fields{
        required("inputs", &PlanSweep::inputs, decode_sweep_inputs),
        required("keys", &PlanSweep::keys, decode_imported_keys),
        required("rawTxs", &PlanSweep::raw_txs, decode_raw_txs),
        required("toAddress", &PlanSweep::to_address, decode_text),
        optional("feeRate", &PlanSweep::fee_rate, decode_u64),
        optional("versions", &PlanSweep::versions, decode_versions),
    };
};

template <>
struct Schema<InspectWalletDat> {
    static constexpr std::string_view name = "InspectWalletDat";
    static constexpr std::tuple fields{
        required("path", &InspectWalletDat::path, decode_text),
    };
};

template <>
struct Schema<OpenWalletDat> {
    static constexpr std::string_view name = "OpenWalletDat";
    static constexpr std::tuple fields{
        required("path", &OpenWalletDat::path, decode_text),
        optional("passphrase", &OpenWalletDat::passphrase, decode_secret_text),
        optional("gap", &OpenWalletDat::gap, decode_u32),
    };
};

template <>
struct Schema<PlanSweepSession> {
    static constexpr std::string_view name = "PlanSweepSession";
    static constexpr std::tuple fields{
        required("session", &PlanSweepSession::session, decode_text),
        required("inputs", &PlanSweepSession::inputs, decode_session_inputs),
        required("rawTxs", &PlanSweepSession::raw_txs, decode_raw_txs),
        required("toAddress", &PlanSweepSession::to_address, decode_text),
        optional("feeRate", &PlanSweepSession::fee_rate, decode_u64),
    };
};

template <>
struct Schema<BuildSweepSession> {
    static constexpr std::string_view name = "BuildSweepSession";
    static constexpr auto fields =
        join(Schema<PlanSweepSession>::fields,
             required("unsignedHex", &BuildSweepSession::unsigned_hex, decode_text));
};

template <>
struct Schema<CloseSession> {
    static constexpr std::string_view name = "CloseSession";
    static constexpr std::tuple fields{
        required("session", &CloseSession::session, decode_text),
    };
};

template <>
struct Schema<BuildSweep> {
    static constexpr std::string_view name = "BuildSweep";
    static constexpr auto fields = join(
        Schema<PlanSweep>::fields, optional("unsignedHex", &BuildSweep::unsigned_hex, decode_text));
};

template <typename Kind>
kesto::Result<Request> decode_kind_members(const std::vector<JsonMember>& members) {
    auto kind = decode_members<Kind>(members, Schema<Kind>::fields);
    if (!kind) return std::move(kind).failure();
    return Request(std::in_place_type<Kind>, std::move(*kind));
}

template <typename Kind>
kesto::Result<Request> decode_kind_elements(const std::vector<JsonValue>& elements) {
    auto kind = decode_elements<Kind>(elements, Schema<Kind>::fields,
                                      "struct variant Request::", Schema<Kind>::name);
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

// "one of `newKey`, `parseKey`, ..." in kind order.
std::string one_of_the_ops() {
    std::string ops = "one of ";
    for (std::size_t i = 0; i < request_ops.size(); ++i) {
        if (i != 0) ops += ", ";
        ops += "`" + std::string(request_ops[i]) + "`";
    }
    return ops;
}

// The value of "op", or the first element of the array form: the kind number.
kesto::Result<std::size_t> read_op(JsonReader& reader) {
    reader.skip_whitespace();
    if (reader.at_end()) return kesto::Failure{reader.error(ffi::message::eof_in_value)};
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
        return kesto::Failure{
            reader.error(ffi::message::unknown_variant(op->view(), one_of_the_ops()))};
    return static_cast<std::size_t>(found - request_ops.begin());
}

// The object form as the reader walks it: "op" names the kind, every other member is held
// until the kind's fields are decoded.
class ObjectForm {
  public:
    explicit ObjectForm(JsonReader& reader) noexcept : reader_(reader) {}

    kesto::Result<void> name(std::string_view name) {
        if (name == "op" && kind_)
            return kesto::Failure{reader_.error(ffi::message::duplicate_field("op"))};
        return {};
    }

    kesto::Result<void> value(JsonText&& name) {
        if (name.view() == "op") {
            auto op = read_op(reader_);
            if (!op) return std::move(op).failure();
            kind_ = *op;
            return {};
        }
        auto value = reader_.read_value();
        if (!value) return std::move(value).failure();
        members_.push_back(JsonMember{std::move(name), std::move(*value)});
        return {};
    }

    kesto::Result<Request> decode() const {
        if (!kind_) return kesto::Failure{reader_.error(ffi::message::missing_field("op"))};
        return members_by_kind[*kind_](members_);
    }

  private:
    JsonReader& reader_;
    std::optional<std::size_t> kind_;
    std::vector<JsonMember> members_;
};

// The array form as the reader walks it: the op first, then the kind's fields by position.
class ArrayForm {
  public:
    explicit ArrayForm(JsonReader& reader) noexcept : reader_(reader) {}

    kesto::Result<void> element() {
        if (!kind_) {
            if (reader_.at_end()) return kesto::Failure{reader_.error(ffi::message::eof_in_list)};
            auto op = read_op(reader_);
            if (!op) return std::move(op).failure();
            kind_ = *op;
            return {};
        }
        auto element = reader_.read_value();
        if (!element) return std::move(element).failure();
        elements_.push_back(std::move(*element));
        return {};
    }

    kesto::Result<Request> decode() const {
        if (!kind_) return kesto::Failure{reader_.error(ffi::message::missing_field("op"))};
        return elements_by_kind[*kind_](elements_);
    }

  private:
    JsonReader& reader_;
    std::optional<std::size_t> kind_;
    std::vector<JsonValue> elements_;
};

}  // namespace

kesto::Result<Request> decode_request(JsonReader& reader) {
    reader.skip_whitespace();
    if (reader.at_end()) return kesto::Failure{reader.error(ffi::message::eof_in_value)};
    if (reader.peek() == '{') {
        ObjectForm form(reader);
        if (auto read = reader.visit_object(form); !read) return std::move(read).failure();
        return form.decode();
    }
    if (reader.peek() == '[') {
        ArrayForm form(reader);
        if (auto read = reader.visit_array(form); !read) return std::move(read).failure();
        return form.decode();
    }
    auto value = reader.read_value();
    if (!value) return std::move(value).failure();
    return kesto::Failure{reader.error(invalid_type(*value, "internally tagged enum Request"))};
}

}  // namespace dwc
