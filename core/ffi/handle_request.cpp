/*
 * Routes a decoded request to the handler of its kind and returns the handler's answer or failure
 * unchanged. std::visit selects the Dispatch overload from the alternative held, and the overload
 * fills in absent versions and fee rate before it moves the request into the handler. Dispatch
 * holds no state, so calls do not affect one another through it.
 */
#include "ffi/handle_request.h"

#include <type_traits>
#include <utility>

#include "ffi/key_requests.h"
#include "ffi/payment_requests.h"
#include "ffi/sweep_requests.h"
#include "ffi/wallet_file_requests.h"

namespace dwc {
namespace {

// Plan and build requests share this fallback, so leaving feeRate out of both gives both the same
// rate.
constexpr std::uint64_t default_fee_rate = 2;

// Returns a copy, which stays valid after the request is moved from. The choice is all or nothing:
// a decoded Versions has all four fields, so sent values never mix with defaults.
Versions versions_or_default(const std::optional<Versions>& versions) {
    return versions ? *versions : litecoin_main_versions();
}

// Looks at presence, not at the value: a feeRate sent as 0 is passed on as 0.
std::uint64_t fee_rate_or_default(const std::optional<std::uint64_t>& fee_rate) {
    return fee_rate.value_or(default_fee_rate);
}

struct Dispatch {
    kesto::Result<Answer> operator()(requests::NewKey& r) { return handle_new_key(std::move(r)); }
    kesto::Result<Answer> operator()(requests::ParseKey& r) {
        return handle_parse_key(std::move(r));
    }
    kesto::Result<Answer> operator()(requests::KeyInfo& r) {
        // Taken in a statement of its own because the order in which call arguments are evaluated
        // is unspecified; inside the call, r.versions might be read after r had been moved from.
        const Versions versions = versions_or_default(r.versions);
        return handle_key_info(std::move(r), versions);
    }
    kesto::Result<Answer> operator()(requests::Wif& r) {
        const Versions versions = versions_or_default(r.versions);
        return handle_wif(std::move(r), versions);
    }
    kesto::Result<Answer> operator()(requests::DecodeAddress& r) {
        const Versions versions = versions_or_default(r.versions);
        return handle_decode_address(std::move(r), versions);
    }
    kesto::Result<Answer> operator()(requests::DepositAddress& r) {
        const Versions versions = versions_or_default(r.versions);
        return handle_deposit_address(std::move(r), versions);
    }
    kesto::Result<Answer> operator()(requests::PegOutData& r) {
        const Versions versions = versions_or_default(r.versions);
        return handle_peg_out_data(std::move(r), versions);
    }
    kesto::Result<Answer> operator()(requests::ParseLtc& r) {
        return handle_parse_ltc(std::move(r));
    }
    kesto::Result<Answer> operator()(requests::FormatLtc& r) {
        return handle_format_ltc(std::move(r));
    }
    kesto::Result<Answer> operator()(requests::PlanPayment& r) {
        const Versions versions = versions_or_default(r.versions);
        const std::uint64_t fee_rate = fee_rate_or_default(r.fee_rate);
        return handle_plan_payment(std::move(r), versions, fee_rate);
    }
    kesto::Result<Answer> operator()(requests::DecodeTx& r) {
        const Versions versions = versions_or_default(r.versions);
        return handle_decode_tx(std::move(r), versions);
    }
    kesto::Result<Answer> operator()(requests::BuildPayment& r) {
        const Versions versions = versions_or_default(r.versions);
        const std::uint64_t fee_rate = fee_rate_or_default(r.fee_rate);
        return handle_build_payment(std::move(r), versions, fee_rate);
    }
    kesto::Result<Answer> operator()(requests::AddressesForKey& r) {
        const Versions versions = versions_or_default(r.versions);
        return handle_addresses_for_key(std::move(r), versions);
    }
    kesto::Result<Answer> operator()(requests::PlanSweep& r) {
        const Versions versions = versions_or_default(r.versions);
        const std::uint64_t fee_rate = fee_rate_or_default(r.fee_rate);
        return handle_plan_sweep(std::move(r), versions, fee_rate);
    }
    kesto::Result<Answer> operator()(requests::InspectWalletDat& r) {
        return handle_inspect_wallet_dat(std::move(r));
    }
    // The optional fields go on as they are: an absent gap or maxAddresses gets no default here.
    kesto::Result<Answer> operator()(requests::OpenWalletDat& r) {
        return handle_open_wallet_dat(std::move(r));
    }
    // Session requests have no versions field, so only the fee rate is settled.
    kesto::Result<Answer> operator()(requests::PlanSweepSession& r) {
        const std::uint64_t fee_rate = fee_rate_or_default(r.fee_rate);
        return handle_plan_sweep_session(std::move(r), fee_rate);
    }
    kesto::Result<Answer> operator()(requests::BuildSweepSession& r) {
        const std::uint64_t fee_rate = fee_rate_or_default(r.fee_rate);
        return handle_build_sweep_session(std::move(r), fee_rate);
    }
    kesto::Result<Answer> operator()(requests::CloseSession& r) {
        return handle_close_session(std::move(r));
    }
    // BuildSweep is filled through pointers to PlanSweep members, so it has that type as a base.
    // Without this overload a build request would still compile and bind to the PlanSweep one,
    // answering with a plan.
    kesto::Result<Answer> operator()(requests::BuildSweep& r) {
        const Versions versions = versions_or_default(r.versions);
        const std::uint64_t fee_rate = fee_rate_or_default(r.fee_rate);
        return handle_build_sweep(std::move(r), versions, fee_rate);
    }
    kesto::Result<Answer> operator()(requests::CancelAttempt& r) {
        return handle_cancel_attempt(std::move(r));
    }
};

}  // namespace

kesto::Result<Answer> handle_request(Request request) {
    // The variant is passed as an lvalue because the overloads take non-const references;
    // std::move(request) would not bind to them. The request is held by value, so handlers may
    // move its contents out.
    return std::visit(Dispatch{}, request);
}

}  // namespace dwc
