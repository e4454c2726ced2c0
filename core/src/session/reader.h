#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"
#include "error/stop.h"
#include "extract/wallet_keys.h"
#include "records/wallet_file.h"
#include "scan/scan.h"
#include "summary/summary.h"

namespace dwc::session {

// The wallet-file reader's services that inspect and open call, one function each, so that
// tests can put a reader with contrived files and keys in its place.  Every call reads only
// its arguments and keeps nothing.
class WalletFileReader {
  public:
    virtual ~WalletFileReader() = default;

    // Returns: the parsed file (with its storage and network), or NotAWallet, Unsupported,
    //          Corrupt, InUse, Io or Cancelled.
    virtual walletdat::error::Result<walletdat::WalletFile> load(
        std::string_view path, walletdat::StopToken stop) const = 0;

    // Returns: the file's summary; never fails.
    virtual walletdat::WalletInfo build_info(const walletdat::WalletFile& file) const = 0;

    // Returns: the file's keys to look coins up for, its descriptors that give none, and the
    //          network its keys are for; Encrypted, WrongPassphrase, Unsupported, Corrupt,
    //          Cancelled or TooManyAddresses (counted before any key is derived).
    // In:      passphrase: the passphrase's UTF-8 bytes, or nothing.  gap: 1 to 1000.
    virtual walletdat::error::Result<walletdat::WalletKeys> wallet_keys(
        const walletdat::WalletFile& file, std::optional<walletdat::ByteView> passphrase,
        std::uint32_t gap, const walletdat::KeyOptions& options) const = 0;

    // Returns: the reader's own (Bitcoin-form) address of the key, or nothing.
    virtual std::optional<std::string> address(const walletdat::ScanKey& key,
                                               walletdat::WalletNetwork network) const = 0;
};

// Returns: the real wallet-file reader.
const WalletFileReader& walletdat_reader();

}  // namespace dwc::session
