#pragma once

#include <string>

#include "error/error.h"

namespace dwc::session {

// The failure of inspecting or opening a wallet file: a sentence for the user and the code
// the answer carries beside it.
struct WalletError {
    std::string message;
    std::string code;

    // Returns: the reader's failure with its sentence and the code of its kind.
    static WalletError from(const walletdat::error::Error& error);

    friend bool operator==(const WalletError&, const WalletError&) = default;
};

}  // namespace dwc::session
