/*
 * Decodes one request in two stages. While the reader walks the outer object or array, ObjectForm
 * or ArrayForm turns the op into a kind number and holds the other values as parsed JSON, since an
 * object may name its op last. The kind number then picks a function from members_by_kind or
 * elements_by_kind, which fills the struct of that kind from its fields_of table and wraps it in a
 * Request. One number indexes request_ops, the alternatives of Request and both function tables,
 * so request_ops must keep the order of the variant.
 */
#include "ffi/decode_request.h"

#include <algorithm>
#include <array>
#include <cstddef>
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

// The fields of each kind.  There are none for a kind left out here, so that it does not
// compile.
template <typename Kind>
constexpr std::nullptr_t fields_of = nullptr;

// An empty tuple is still a table: this op takes no fields, unlike a kind left at the nullptr
// default.
template <>
constexpr std::tuple<> fields_of<NewKey>{};

template <>
constexpr std::tuple fields_of<ParseKey>{
    required("text", &ParseKey::text, decode_secret_text),
};

// The pointers name members of KeyText, so one table serves the kinds built on it. A change here
// alters the accepted fields of both keyInfo and wif.
constexpr std::tuple key_text{
    required("key", &KeyText::key, decode_secret_text),
    optional("versions", &KeyText::versions, decode_versions),
};

template <>
constexpr auto fields_of<KeyInfo> = key_text;

template <>
constexpr auto fields_of<Wif> = key_text;

constexpr std::tuple address_text{
    required("address", &AddressText::address, decode_text),
    optional("versions", &AddressText::versions, decode_versions),
};

template <>
constexpr auto fields_of<DecodeAddress> = address_text;

template <>
constexpr std::tuple fields_of<DepositAddress>{
    required("address", &DepositAddress::address, decode_text),
    required("signers", &DepositAddress::signers, decode_signers),
    optional("versions", &DepositAddress::versions, decode_versions),
};

template <>
constexpr auto fields_of<PegOutData> = address_text;

template <>
constexpr std::tuple fields_of<ParseLtc>{
    required("text", &ParseLtc::text, decode_text),
};

template <>
constexpr std::tuple fields_of<FormatLtc>{
    required("litoshis", &FormatLtc::litoshis, decode_u64),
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

// The joined field comes first, so the array form runs "planPayment", fromAddress, utxos, rawTxs
// and so on. BuildPayment has its key in that place.
template <>
constexpr auto fields_of<PlanPayment> =
    join(required("fromAddress", &PlanPayment::from_address, decode_text), payment_terms);

template <>
constexpr std::tuple fields_of<DecodeTx>{
    required("hex", &DecodeTx::hex, decode_text),
    optional("versions", &DecodeTx::versions, decode_versions),
};

template <>
constexpr auto fields_of<BuildPayment> =
    join(required("key", &BuildPayment::key, decode_secret_text), payment_terms);

template <>
constexpr std::tuple fields_of<AddressesForKey>{
    required("key", &AddressesForKey::key, decode_secret_text),
    required("compressed", &AddressesForKey::compressed, decode_boolean),
    optional("versions", &AddressesForKey::versions, decode_versions),
};

// feeRate stands before versions here, but after it in payment_terms. Array-form requests depend
// on each order, so the two must not be aligned.
template <>
constexpr std::tuple fields_of<PlanSweep>{
    required("inputs", &PlanSweep::inputs, decode_sweep_inputs),
    required("keys", &PlanSweep::keys, decode_imported_keys),
    required("rawTxs", &PlanSweep::raw_txs, decode_raw_txs),
    required("toAddress", &PlanSweep::to_address, decode_text),
    optional("feeRate", &PlanSweep::fee_rate, decode_u64),
    optional("versions", &PlanSweep::versions, decode_versions),
};

// An attempt id: a text of 1 to 64 characters.
kesto::Result<std::string> decode_attempt(const JsonValue& value) {
    auto text = decode_text(value);
    if (!text) return text.failure();
    // Counts characters, not bytes: in UTF-8 every byte after the first of a character has 10 as
    // its top bits, so the mask gives 0x80 and the byte is skipped. An "é" is the bytes C3 A9, of
    // which only C3 counts. The mask works the same whether char is signed or not.
    const auto characters = static_cast<std::size_t>(
        std::count_if(text->begin(), text->end(), [](char c) { return (c & 0xC0) != 0x80; }));
    // An empty text and one of 65 characters are refused, while 64 two-byte characters pass
    // although they take 128 bytes.
    if (characters < 1 || characters > 64)
        return kesto::Failure{ffi::message::invalid_length(characters, "1 to 64 characters")};
    return text;
}

// Zero is refused during decoding, so a value that gets through is at least 1 and the handler need
// not treat 0 as a special case.
kesto::Result<std::uint64_t> decode_max_addresses(const JsonValue& value) {
    auto number = decode_u64(value);
    if (!number) return number.failure();
    if (*number == 0) return kesto::Failure{invalid_integer_value(value, "at least 1")};
    return number;
}

template <>
constexpr std::tuple fields_of<InspectWalletDat>{
    required("path", &InspectWalletDat::path, decode_text),
    optional("attempt", &InspectWalletDat::attempt, decode_attempt),
};

// The passphrase goes through the secret-text decoder, unlike path and attempt. Only attempt and
// maxAddresses have a range check of their own here.
template <>
constexpr std::tuple fields_of<OpenWalletDat>{
    required("path", &OpenWalletDat::path, decode_text),
    optional("passphrase", &OpenWalletDat::passphrase, decode_secret_text),
    optional("gap", &OpenWalletDat::gap, decode_u32),
    optional("attempt", &OpenWalletDat::attempt, decode_attempt),
    optional("maxAddresses", &OpenWalletDat::max_addresses, decode_max_addresses),
};

template <>
constexpr std::tuple fields_of<PlanSweepSession>{
    required("session", &PlanSweepSession::session, decode_text),
    required("inputs", &PlanSweepSession::inputs, decode_session_inputs),
    required("rawTxs", &PlanSweepSession::raw_txs, decode_raw_txs),
    required("toAddress", &PlanSweepSession::to_address, decode_text),
    optional("feeRate", &PlanSweepSession::fee_rate, decode_u64),
};

// The initializer reads the PlanSweepSession table, so that specialization must stand above this
// one. unsignedHex lands behind the optional feeRate, as the sixth element after the op in the
// array form.
template <>
constexpr auto fields_of<BuildSweepSession> =
    join(fields_of<PlanSweepSession>,
         required("unsignedHex", &BuildSweepSession::unsigned_hex, decode_text));

template <>
constexpr std::tuple fields_of<CloseSession>{
    required("session", &CloseSession::session, decode_text),
};

// Here unsignedHex is optional, while BuildSweepSession requires it. It comes after versions, as
// the seventh element behind the op.
template <>
constexpr auto fields_of<BuildSweep> =
    join(fields_of<PlanSweep>, optional("unsignedHex", &BuildSweep::unsigned_hex, decode_text));

// Uses the same length check as the requests that start an attempt, so an id accepted there is
// accepted here too.
template <>
constexpr std::tuple fields_of<CancelAttempt>{
    required("attempt", &CancelAttempt::attempt, decode_attempt),
};

// Each instance has the same signature whatever its Kind, which lets them all sit in one table of
// function pointers. in_place_type names the alternative by type, so a type may occur only once in
// Request.
template <typename Kind>
kesto::Result<Request> decode_kind_members(const std::vector<JsonMember>& members) {
    auto kind = decode_members<Kind>(members, fields_of<Kind>);
    if (!kind) return std::move(kind).failure();
    return Request(std::in_place_type<Kind>, std::move(*kind));
}

// A kind's name in decoding messages: its op with a capital first letter ("PlanPayment").
std::string kind_name(std::size_t kind) {
    // Relies on each op being non-empty and starting with a letter from a to z: 'p' is 112, and
    // 112 - 97 + 65 = 80 is 'P'.
    std::string name(request_ops[kind]);
    name.front() = static_cast<char>(name.front() - 'a' + 'A');
    return name;
}

// Takes the index rather than the type, because the messages of the array form also need the op's
// name, which is found by number.
template <std::size_t I>
kesto::Result<Request> decode_kind_elements(const std::vector<JsonValue>& elements) {
    using Kind = std::variant_alternative_t<I, Request>;
    auto kind =
        decode_elements<Kind>(elements, fields_of<Kind>, "struct variant Request::", kind_name(I));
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
    return {&decode_kind_elements<I>...};
}

constexpr auto members_by_kind = members_decoders(std::make_index_sequence<request_kind_count>());
constexpr auto elements_by_kind = elements_decoders(std::make_index_sequence<request_kind_count>());

// "one of `newKey`, `parseKey`, ..." in kind order.
std::string one_of_the_ops() {
    std::string ops = "one of ";
    for (std::size_t i = 0; i < request_ops.size(); ++i) {
        if (i != 0) ops += ", ";
        ops += '`';
        ops += request_ops[i];
        ops += '`';
    }
    return ops;
}

// The value of "op", or the first element of the array form: the kind number.
kesto::Result<std::size_t> read_op(JsonReader& reader) {
    reader.skip_whitespace();
    if (reader.at_end()) return kesto::Failure{reader.error(ffi::message::eof_in_value)};
    const char first = reader.peek();
    // Refused at the opening bracket without reading the contents, so the reported position is
    // that of the bracket. The empty value is built only to give invalid_type a type to name.
    if (first == '[' || first == '{') {
        const JsonValue shape =
            first == '[' ? JsonValue(JsonValue::Elements{}) : JsonValue(JsonValue::Members{});
        return kesto::Failure{reader.error(invalid_type(shape, "variant identifier"))};
    }
    // The value is read in full first, so malformed text yields the reader's own failure and a
    // well-formed number, boolean or null is described in the message.
    if (first != '"') {
        auto value = reader.read_value();
        if (!value) return std::move(value).failure();
        return kesto::Failure{reader.error(invalid_type(*value, "variant identifier"))};
    }
    auto op = reader.read_string();
    if (!op) return std::move(op).failure();
    // The match is exact, case included. The offset found is the kind number: "newKey" gives 0 and
    // "parseKey" gives 1.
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

    // Runs before the member's value is read, so a second "op" fails at its name. Other repeated
    // names are not checked here; they are all held and left to decode_members.
    kesto::Result<void> name(std::string_view name) {
        if (name == "op" && kind_)
            return kesto::Failure{reader_.error(ffi::message::duplicate_field("op"))};
        return {};
    }

    // Takes over the name because a held member must outlive the reader's step. Only the op is
    // interpreted at once; for the rest the kind may still be unknown.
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

    // Call it only after the walk has succeeded, since until the closing brace a missing op could
    // still follow.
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

    // kind_ doubles as the state of the walk: while it is unset, the element at hand is the op.
    kesto::Result<void> element() {
        if (!kind_) {
            // Checked ahead of read_op, which would report the same end of input as eof_in_value
            // instead of eof_in_list.
            if (reader_.at_end()) return kesto::Failure{reader_.error(ffi::message::eof_in_list)};
            auto op = read_op(reader_);
            if (!op) return std::move(op).failure();
            kind_ = *op;
            return {};
        }
        auto element = reader_.read_value();
        if (!element) return std::move(element).failure();
        // The op itself is not stored, so elements_[0] lines up with the first entry of the kind's
        // table.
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
        // Fields are decoded only after the whole object has been read, so a syntax error near its
        // end is reported in preference to a bad field before it. An unknown op, in contrast,
        // fails during the walk.
        if (auto read = reader.visit_object(form); !read) return std::move(read).failure();
        return form.decode();
    }
    if (reader.peek() == '[') {
        ArrayForm form(reader);
        if (auto read = reader.visit_array(form); !read) return std::move(read).failure();
        return form.decode();
    }
    // Any other value is read through first: broken text gives a syntax failure, and a valid one
    // such as 5 gives the type failure below.
    auto value = reader.read_value();
    if (!value) return std::move(value).failure();
    return kesto::Failure{reader.error(invalid_type(*value, "internally tagged enum Request"))};
}

}  // namespace dwc
