#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "error/error.h"

namespace dwc::session {

// The failure of inspecting or opening a wallet file: a sentence for the user and the code
// the answer carries beside it.
struct WalletError {
    WalletError() = default;
    WalletError(std::string message_, std::string code_,
                std::optional<std::uint64_t> address_count_ = std::nullopt)
        : message(std::move(message_)), code(std::move(code_)), address_count(address_count_) {}

    std::string message;
    std::string code;
    std::optional<std::uint64_t> address_count;  // of "tooManyAddresses"

    // Returns: the reader's failure with its sentence and the code of its kind.
    static WalletError from(const walletdat::error::Error& error);

    friend bool operator==(const WalletError&, const WalletError&) = default;
};

}  // namespace dwc::session
