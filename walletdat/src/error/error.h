#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/util/result.h"

namespace walletdat::error {

// The reader's one failure: a kind and, for Unsupported, Corrupt and Io, a text.  Its
// display is the finished sentence the user sees; nothing else of a failure leaves the
// reader.
class Error {
  public:
    enum class Kind : std::uint8_t {
        NotAWallet = 0,
        Unsupported = 1,
        Encrypted = 2,
        WrongPassphrase = 3,
        Corrupt = 4,
        InUse = 5,
        Io = 6,
        Cancelled = 7,
        TooManyAddresses = 8,
    };

    // The storage isn't a wallet's, or no record of a known type was found.
    static Error NotAWallet();
    // A format this reader doesn't read; `text` is lower case without a full stop.
    static Error Unsupported(std::string text);
    // A passphrase is needed.
    static Error Encrypted();
    // The passphrase opens no master key.
    static Error WrongPassphrase();
    // Structural damage; `text` is lower case without a full stop.
    static Error Corrupt(std::string text);
    // The file is held by another program or was not closed cleanly.
    static Error InUse();
    // The file can't be opened, sized or read; `description` is the system's text.
    static Error Io(std::string description);
    // The caller asked the work to stop.
    static Error Cancelled();
    // The file would give `count` addresses to look coins up for, more than the caller takes.
    static Error TooManyAddresses(std::uint64_t count);

    Kind kind() const noexcept { return kind_; }
    // The text of Unsupported, Corrupt and Io; empty for the other kinds.
    const std::string& text() const noexcept { return text_; }
    // The address count of TooManyAddresses; 0 for the other kinds.
    std::uint64_t count() const noexcept { return count_; }

    // Returns: the user's sentence, e.g. "The wallet file is damaged: record is truncated."
    std::string display() const;
    // Returns: the answer code named after the kind ("notAWallet", "unsupported",
    // "encrypted", "wrongPassphrase", "corrupt", "inUse", "io", "cancelled",
    // "tooManyAddresses").
    std::string_view code() const noexcept;

    friend bool operator==(const Error&, const Error&) = default;

  private:
    Error(Kind kind, std::string text, std::uint64_t count = 0)
        : kind_(kind), text_(std::move(text)), count_(count) {}

    Kind kind_;
    std::string text_;
    std::uint64_t count_;
};

// Every fallible operation of the reader gives its value or an Error.
template <typename T>
using Result = kesto::Result<T, Error>;

}  // namespace walletdat::error
