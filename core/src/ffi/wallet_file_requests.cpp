/*
 * Answers the wallet-file kinds here with a fixed failure naming the kind. No file is opened and
 * no session is made or looked up. These are plain failures without a code, inspect and open
 * included.
 */
#include "ffi/wallet_file_requests.h"

namespace dwc {

kesto::Result<Answer> handle_inspect_wallet_dat(requests::InspectWalletDat) {
    return kesto::Failure{"inspectWalletDat is not available yet"};
}

kesto::Result<Answer> handle_open_wallet_dat(requests::OpenWalletDat) {
    return kesto::Failure{"openWalletDat is not available yet"};
}

kesto::Result<Answer> handle_plan_sweep_session(requests::PlanSweepSession, std::uint64_t) {
    return kesto::Failure{"planSweepSession is not available yet"};
}

kesto::Result<Answer> handle_build_sweep_session(requests::BuildSweepSession, std::uint64_t) {
    return kesto::Failure{"buildSweepSession is not available yet"};
}

kesto::Result<Answer> handle_close_session(requests::CloseSession) {
    return kesto::Failure{"closeSession is not available yet"};
}

}  // namespace dwc
