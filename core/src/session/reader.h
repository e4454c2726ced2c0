#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "descriptor/convert.h"
#include "descriptor/key_ring.h"
#include "descriptor/scan.h"
#include "error/error.h"
#include "keys/unlock.h"
#include "records/wallet_file.h"
#include "summary/summary.h"

namespace dwc::session {

// The wallet-file reader's services that inspect and open call, one function each, so that
// tests can put a reader with contrived files and keys in its place.  Every call reads only
// its arguments and keeps nothing.
class WalletFileReader {
public:
    virtual ~WalletFileReader() = default;

    // Returns: the parsed file (with its storage and network), or NotAWallet, Unsupported,
    //          Corrupt, InUse or Io.
    virtual walletdat::error::Result<walletdat::WalletFile> load(std::string_view path) const = 0;

    // Returns: the file's summary; never fails.
    virtual walletdat::WalletInfo build_info(const walletdat::WalletFile& file) const = 0;

    // Returns: the master key the passphrase decrypts, or WrongPassphrase, Corrupt or
    //          Unsupported.
    virtual walletdat::error::Result<walletdat::MasterKey> unlock(
        const walletdat::WalletFile& file, walletdat::ByteView passphrase) const = 0;

    // Returns: the secret of a plain key record, or Corrupt.
    virtual walletdat::error::Result<walletdat::Secret> plain_secret(
        walletdat::ByteView private_key, walletdat::ByteView public_key) const = 0;

    // Returns: the secret of an encrypted key record, Encrypted without a master key, or Corrupt.
    virtual walletdat::error::Result<walletdat::Secret> crypted_secret(
        const std::optional<walletdat::MasterKey>& master_key, walletdat::ByteView encrypted_secret,
        walletdat::ByteView public_key) const = 0;

    // Returns: the descriptor text with its private keys made public and a fresh checksum.
    virtual std::string publicize(std::string_view text) const = 0;

    // Returns: the public text with the keys the ring holds made private, and those keys.
    virtual walletdat::descriptor::Privatized privatize(std::string_view public_text,
                                                        const walletdat::descriptor::KeyRing& ring,
                                                        walletdat::WalletNetwork network) const = 0;

    // Returns: the keys to look coins up for, and the descriptors that give none.
    virtual walletdat::ScanKeys keys_for_scan(const walletdat::Extracted& extracted,
                                              std::uint32_t gap) const = 0;

    // Returns: the reader's own (Bitcoin-form) address of the key, or nothing.
    virtual std::optional<std::string> address(const walletdat::ScanKey& key,
                                               walletdat::WalletNetwork network) const = 0;
};

// Returns: the real wallet-file reader.
const WalletFileReader& walletdat_reader();

}  // namespace dwc::session
