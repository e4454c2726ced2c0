#pragma once

#include <QString>

#include <optional>
#include <utility>

#include "services/user_error.h"

namespace kesto {

// A failure of the wallet core or of the client that talks to it. `message()` is the core's
// own text unchanged, or one of the client's sentences; `code()` is the core's "code" of a
// wallet-file failure ("notAWallet", "unsupported", "encrypted", "wrongPassphrase", "corrupt",
// "inUse", "io", "cancelled", "tooManyAddresses"), and nothing for every other failure.
class CoreError : public UserError {
  public:
    explicit CoreError(QString message, std::optional<QString> code = std::nullopt,
                       std::optional<qint64> addressCount = std::nullopt)
        : UserError(std::move(message)), code_(std::move(code)), addressCount_(addressCount) {}

    const std::optional<QString>& code() const noexcept { return code_; }
    // With "tooManyAddresses": how many addresses the wallet has.
    std::optional<qint64> addressCount() const noexcept { return addressCount_; }

  private:
    std::optional<QString> code_;
    std::optional<qint64> addressCount_;
};

}  // namespace kesto
