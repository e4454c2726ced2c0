/*
 * Connects wallet-file requests to the session layer and turns its results into JSON answers.
 * Inspecting only summarises a file, while opening one gives a session id that later plan, build
 * and close requests name. Both run under an attempt id, which a cancel request can name to stop
 * them. The session store and the attempts registry are the state shared between calls. Failures
 * of inspect and open come back as answers with a code, those of plan and build as plain failures.
 */
#include "ffi/wallet_file_requests.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "ffi/payment_answers.h"
#include "ffi/sweep_requests.h"
#include "session/attempts.h"
#include "session/open.h"
#include "session/reader.h"
#include "session/session.h"
#include "session/store.h"

namespace dwc {
namespace {

// Used when the request gives no gap.
constexpr std::uint32_t default_gap = 50;
constexpr std::uint32_t largest_gap = 1000;

// A gap of 0 would scan nothing, so it counts as 1.
std::uint32_t gap_of(const std::optional<std::uint32_t>& gap) {
    // No gap gives 50, 0 gives 1, 20 stays 20 and 5000 is cut to 1000.
    const std::uint32_t g = gap.value_or(default_gap);
    return g == 0 ? 1 : std::min(g, largest_gap);
}

// Returns an Answer, not a Failure, so the handlers' results count as successes and can carry the
// code. The address count is added only when the error has one.
Answer wallet_error(const session::WalletError& error) {
    Answer answer = wallet_error_answer(error.message, error.code);
    if (error.address_count) answer.put("addressCount", Answer::number(*error.address_count));
    return answer;
}

Answer addresses_answer(const std::vector<session::SessionAddress>& addresses) {
    Answer list = Answer::array();
    for (const auto& a : addresses) {
        Answer entry = Answer::object();
        entry.put("address", Answer::text(a.address));
        entry.put("change", Answer::boolean(a.change));
        // The same kind of number that a session's sweep plan shows as keyRef, so a caller can
        // match inputs to these addresses.
        entry.put("keyRef", Answer::number(a.key_ref));
        entry.put("kind", Answer::text(address_kind_text(a.kind)));
        entry.put("script", Answer::hex(a.script));
        list.push(std::move(entry));
    }
    return list;
}

// Tells the caller which descriptors were left out and why; an empty list means that none were
// reported.
Answer skipped_answer(const std::vector<session::SkippedEntry>& skipped) {
    Answer list = Answer::array();
    for (const auto& s : skipped) {
        Answer entry = Answer::object();
        entry.put("descriptor", Answer::text(s.descriptor));
        entry.put("reason", Answer::text(s.reason));
        list.push(std::move(entry));
    }
    return list;
}

}  // namespace

kesto::Result<Answer> handle_inspect_wallet_dat(requests::InspectWalletDat request) {
    // Kept in a named variable so that the attempt lives until the handler returns, and its token
    // stays backed while the file is read.
    const session::Attempts::Try attempt = session::attempts().begin(request.attempt);
    auto summary = session::inspect(session::walletdat_reader(), request.path, attempt.token());
    if (!summary) return wallet_error(summary.error());
    Answer answer = Answer::object();
    answer.put("descriptorCount", Answer::number(summary->descriptor_count));
    answer.put("encrypted", Answer::boolean(summary->encrypted));
    answer.put("format", Answer::text(summary->format));
    answer.put("keyCount", Answer::number(summary->key_count));
    // A summary may lack a network, and then the member is null; an opened wallet has one in every
    // case.
    answer.put("network", summary->network ? Answer::text(*summary->network) : Answer::null());
    answer.put("storage", Answer::text(summary->storage));
    return answer;
}

kesto::Result<Answer> handle_open_wallet_dat(requests::OpenWalletDat request) {
    // Stays empty when the request has no passphrase, which keeps "none given" apart from an empty
    // one.
    std::optional<std::string_view> passphrase;
    // A view into the request's own storage, not a copy, so it may not be used once the request's
    // passphrase is cleared below.
    if (request.passphrase) passphrase = request.passphrase->view();
    const session::Attempts::Try attempt = session::attempts().begin(request.attempt);
    auto opened =
        session::open(session::walletdat_reader(), session::session_store(), request.path,
                      passphrase, gap_of(request.gap), {attempt.token(), request.max_addresses});
    // Cleared before the result is looked at, so that the failure path drops the passphrase as
    // well as the success path.
    if (request.passphrase) request.passphrase->clear();
    if (!opened) return wallet_error(opened.error());
    Answer answer = Answer::object();
    answer.put("addresses", addresses_answer(opened->addresses));
    answer.put("encrypted", Answer::boolean(opened->encrypted));
    answer.put("format", Answer::text(opened->format));
    answer.put("keyCount", Answer::number(opened->key_count));
    answer.put("network", Answer::text(opened->network));
    answer.put("scriptCount", Answer::number(opened->script_count));
    // The id that plan, build and close requests must send back to reach this session.
    answer.put("session", Answer::text(opened->id));
    answer.put("skipped", skipped_answer(opened->skipped));
    return answer;
}

kesto::Result<Answer> handle_plan_sweep_session(requests::PlanSweepSession request,
                                                std::uint64_t fee_rate) {
    // Planning passes no unsigned hex; the build step hands the one from its request to
    // session::build.
    auto sweep =
        session::plan_session_sweep(session::session_store(), request.session, request.inputs,
                                    request.raw_txs, request.to_address, fee_rate, std::nullopt);
    if (!sweep) return sweep.failure();
    return sweep_plan_answer(*sweep);
}

kesto::Result<Answer> handle_build_sweep_session(requests::BuildSweepSession request,
                                                 std::uint64_t fee_rate) {
    // Planning, comparing and signing all sit behind this one call, so the keys never pass through
    // this handler.
    auto signed_tx =
        session::build(session::session_store(), request.session, request.inputs, request.raw_txs,
                       request.to_address, fee_rate, request.unsigned_hex);
    if (!signed_tx) return signed_tx.failure();
    return signed_tx_json(*signed_tx);
}

kesto::Result<Answer> handle_cancel_attempt(requests::CancelAttempt request) {
    // The answer is true whether or not an attempt under this id was running, since the call's
    // outcome is not looked at.
    session::attempts().cancel(request.attempt);
    Answer answer = Answer::object();
    answer.put("cancelled", Answer::boolean(true));
    return answer;
}

kesto::Result<Answer> handle_close_session(requests::CloseSession request) {
    Answer answer = Answer::object();
    // Unlike cancelling, this reports what session::close returned.
    answer.put("closed",
               Answer::boolean(session::close(session::session_store(), request.session)));
    return answer;
}

}  // namespace dwc
