#pragma once

#include <cstdint>

#include "common/util/result.h"
#include "ffi/answer.h"
#include "ffi/request.h"

// The steps of the wallet-file kinds (inspectWalletDat, openWalletDat, planSweepSession,
// buildSweepSession, closeSession, cancelAttempt).  Sessions carry their own versions, so none
// takes any. A wallet-file failure of inspect or open is a success answer made by
// wallet_error_answer; every other failure is the message.
namespace dwc {

kesto::Result<Answer> handle_inspect_wallet_dat(requests::InspectWalletDat request);
kesto::Result<Answer> handle_open_wallet_dat(requests::OpenWalletDat request);
kesto::Result<Answer> handle_plan_sweep_session(requests::PlanSweepSession request,
                                                std::uint64_t fee_rate);
kesto::Result<Answer> handle_build_sweep_session(requests::BuildSweepSession request,
                                                 std::uint64_t fee_rate);
kesto::Result<Answer> handle_close_session(requests::CloseSession request);
// Stops the inspect or open tried under the id at its next check, or when it begins.
kesto::Result<Answer> handle_cancel_attempt(requests::CancelAttempt request);

}  // namespace dwc
