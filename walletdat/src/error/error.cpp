/*
 * Builds the error values and puts them into words. Each factory sets the kind and stores just the
 * detail that kind needs, a text or a count. display then makes a full sentence from kind and
 * detail, while code gives a short identifier from the kind alone.
 */
#include "error/error.h"

#include <utility>

#include "common/encoding/decimal.h"

namespace walletdat::error {

Error Error::NotAWallet() {
    return {Kind::NotAWallet, {}};
}
// The text is a fragment: display puts it after a colon and adds the period.
Error Error::Unsupported(std::string text) {
    return {Kind::Unsupported, std::move(text)};
}
Error Error::Encrypted() {
    return {Kind::Encrypted, {}};
}
Error Error::WrongPassphrase() {
    return {Kind::WrongPassphrase, {}};
}
// Corrupt("BIP32 path is too deep") is displayed as "The wallet file is damaged: BIP32 path is too
// deep."
Error Error::Corrupt(std::string text) {
    return {Kind::Corrupt, std::move(text)};
}
Error Error::InUse() {
    return {Kind::InUse, {}};
}
Error Error::Io(std::string description) {
    return {Kind::Io, std::move(description)};
}
Error Error::Cancelled() {
    return {Kind::Cancelled, {}};
}
// The one kind that carries a number; its text stays empty.
Error Error::TooManyAddresses(std::uint64_t count) {
    return {Kind::TooManyAddresses, {}, count};
}

std::string Error::display() const {
    switch (kind_) {
        case Kind::NotAWallet:
            return "This file is not a Litecoin Core (or Bitcoin Core) wallet.";
        case Kind::Unsupported:
            return "This wallet format is not supported: " + text_ + ".";
        case Kind::Encrypted:
            return "This wallet is encrypted. Enter its passphrase.";
        case Kind::WrongPassphrase:
            return "The passphrase is not correct for this wallet.";
        case Kind::Corrupt:
            return "The wallet file is damaged: " + text_ + ".";
        case Kind::InUse:
            return "The wallet is open in Litecoin Core or was not closed cleanly. Quit Litecoin "
                   "Core (or use a copy made with backupwallet) and try again.";
        case Kind::Io:
            return "The wallet file could not be read: " + text_ + ".";
        case Kind::Cancelled:
            return "The wallet file's opening was cancelled.";
        case Kind::TooManyAddresses:
            return "This wallet has " + kesto::decimal(count_) +
                   " addresses, more than can be swept here.";
    }
    // Every case above returns, so only a kind without a case gets here, and it yields an empty
    // string.
    return {};
}

// The views point at string literals, so they stay valid after the Error is gone. The stored text
// and count never appear in them.
std::string_view Error::code() const noexcept {
    switch (kind_) {
        case Kind::NotAWallet:
            return "notAWallet";
        case Kind::Unsupported:
            return "unsupported";
        case Kind::Encrypted:
            return "encrypted";
        case Kind::WrongPassphrase:
            return "wrongPassphrase";
        case Kind::Corrupt:
            return "corrupt";
        case Kind::InUse:
            return "inUse";
        case Kind::Io:
            return "io";
        case Kind::Cancelled:
            return "cancelled";
        case Kind::TooManyAddresses:
            return "tooManyAddresses";
    }
    return {};
}

}  // namespace walletdat::error
