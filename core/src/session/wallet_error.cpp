#include "session/wallet_error.h"

namespace dwc::session {

WalletError WalletError::from(const walletdat::error::Error& error) {
    return {error.display(), std::string(error.code())};
}

}  // namespace dwc::session
