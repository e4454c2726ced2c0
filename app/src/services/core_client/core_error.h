#pragma once

#include <QString>

#include <optional>
#include <utility>

#include "services/user_error.h"

namespace kesto {

// A failure of the wallet core or of the client that talks to it. `message()` is the core's
// own text unchanged, or one of the client's sentences; `code()` is the core's "code" of a
// wallet-file failure ("notAWallet", "unsupported", "encrypted", "wrongPassphrase", "corrupt",
// "inUse", "io"), and nothing for every other failure.
class CoreError : public UserError {
  public:
    explicit CoreError(QString message, std::optional<QString> code = std::nullopt)
        : UserError(std::move(message)), code_(std::move(code)) {}

    const std::optional<QString>& code() const noexcept { return code_; }

  private:
    std::optional<QString> code_;
};

}  // namespace kesto
