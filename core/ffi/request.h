#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/secret/secure_bytes.h"
#include "lib/deposit.h"
#include "lib/planner.h"
#include "lib/versions.h"
#include "session/session.h"
#include "sweep/sweep.h"

// The decoded request: one struct per kind, holding its fields as the request gave them.
// Optional fields stay absent here; handle_request fills in the defaults.  Texts that may
// hold a private key or a passphrase are SecureText, so they are wiped with the request.
namespace dwc {

// A private key of a sweep, as hex text; the text is wiped when dropped.
struct ImportedKey {
    kesto::SecureText key;
    bool compressed = false;

    friend bool operator==(const ImportedKey&, const ImportedKey&) = default;
};

}  // namespace dwc

namespace dwc::requests {

struct NewKey {};

struct ParseKey {
    kesto::SecureText text;
};

// What the kinds that read one key text carry.
struct KeyText {
    kesto::SecureText key;
    std::optional<Versions> versions;
};

struct KeyInfo : KeyText {};

struct Wif : KeyText {};

// What the kinds that read one address carry.
struct AddressText {
    std::string address;
    std::optional<Versions> versions;
};

struct DecodeAddress : AddressText {};

struct DepositAddress {
    std::string address;
    Signers signers;
    std::optional<Versions> versions;
};

struct PegOutData : AddressText {};

struct ParseLtc {
    std::string text;
};

struct FormatLtc {
    std::uint64_t litoshis = 0;
};

// What both payment kinds carry besides whose coins pay.
struct PaymentTerms {
    std::vector<Utxo> utxos;
    RawTxs raw_txs;
    std::string to_address;
    std::string amount;
    std::optional<std::string> data;
    std::optional<Versions> versions;
    std::optional<std::uint64_t> fee_rate;
};

struct PlanPayment : PaymentTerms {
    std::string from_address;
};

struct DecodeTx {
    std::string hex;
    std::optional<Versions> versions;
};

struct BuildPayment : PaymentTerms {
    kesto::SecureText key;
};

struct AddressesForKey {
    kesto::SecureText key;
    bool compressed = false;
    std::optional<Versions> versions;
};

struct PlanSweep {
    std::vector<SweepInput> inputs;
    std::vector<ImportedKey> keys;
    RawTxs raw_txs;
    std::string to_address;
    std::optional<std::uint64_t> fee_rate;
    std::optional<Versions> versions;
};

struct InspectWalletDat {
    std::string path;
    std::optional<std::string> attempt;  // the caller's id of this try, to cancel it by
};

struct OpenWalletDat {
    std::string path;
    std::optional<kesto::SecureText> passphrase;
    std::optional<std::uint32_t> gap;
    std::optional<std::string> attempt;
    std::optional<std::uint64_t> max_addresses;  // at least 1
};

struct PlanSweepSession {
    std::string session;
    std::vector<session::SessionInput> inputs;
    RawTxs raw_txs;
    std::string to_address;
    std::optional<std::uint64_t> fee_rate;
};

// The plan again, and the unsigned hex the user reviewed.
struct BuildSweepSession : PlanSweepSession {
    std::string unsigned_hex;
};

struct CloseSession {
    std::string session;
};

// The plan again, and the unsigned hex the user reviewed, when there is one.
struct BuildSweep : PlanSweep {
    std::optional<std::string> unsigned_hex;
};

struct CancelAttempt {
    std::string attempt;
};

}  // namespace dwc::requests

namespace dwc {

// One request; the variant's index is the kind number, in the order of request_ops.
using Request =
    std::variant<requests::NewKey, requests::ParseKey, requests::KeyInfo, requests::Wif,
                 requests::DecodeAddress, requests::DepositAddress, requests::PegOutData,
                 requests::ParseLtc, requests::FormatLtc, requests::PlanPayment, requests::DecodeTx,
                 requests::BuildPayment, requests::AddressesForKey, requests::PlanSweep,
                 requests::InspectWalletDat, requests::OpenWalletDat, requests::PlanSweepSession,
                 requests::BuildSweepSession, requests::CloseSession, requests::BuildSweep,
                 requests::CancelAttempt>;

inline constexpr std::size_t request_kind_count = std::variant_size_v<Request>;

// The "op" text of each kind, by kind number.
inline constexpr std::array<std::string_view, request_kind_count> request_ops = {
    "newKey",         "parseKey",         "keyInfo",           "wif",          "decodeAddress",
    "depositAddress", "pegOutData",       "parseLtc",          "formatLtc",    "planPayment",
    "decodeTx",       "buildPayment",     "addressesForKey",   "planSweep",    "inspectWalletDat",
    "openWalletDat",  "planSweepSession", "buildSweepSession", "closeSession", "buildSweep",
    "cancelAttempt",
};

}  // namespace dwc
