/*
 * Turns a reader error into a WalletError, carrying the count over only for TooManyAddresses.
 */
#include "session/wallet_error.h"

namespace dwc::session {

WalletError WalletError::from(const walletdat::error::Error& error) {
    WalletError wallet{error.display(), std::string(error.code()), std::nullopt};
    if (error.kind() == walletdat::error::Error::Kind::TooManyAddresses)
        wallet.address_count = error.count();
    return wallet;
}

}  // namespace dwc::session
