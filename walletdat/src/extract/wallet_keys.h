#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error/error.h"
#include "error/stop.h"
#include "keys/secret.h"
#include "records/wallet_file.h"
#include "scan/scan.h"
#include "summary/summary.h"

namespace walletdat {

// A descriptor that gave no key to look coins up for, and why.
struct SkippedDescriptor {
    std::string public_text;
    std::string reason;  // one of the fixed sentences of ScanSkip

    friend bool operator==(const SkippedDescriptor&, const SkippedDescriptor&) = default;
};

// What opening a wallet file gives: its summary, the network its keys are for, and its
// keys.  The secrets are wiped when it is dropped.
struct WalletKeys {
    WalletInfo info;
    WalletNetwork network = WalletNetwork::Mainnet;  // never Unknown
    kesto::SecretVector<ScanKey> keys;               // as Extracted::keys_for_scan lists them
    std::vector<SkippedDescriptor> skipped;          // in descriptor order
};

/* Decrypts a loaded file's keys and prepares its descriptors for derivation.  A legacy key
 * stored more than once is taken once, from its plain record when it has one; every other key
 * record is read, so a damaged one fails the whole file.  A file whose network neither its
 * records nor its address book tell is taken for Testnet when some descriptor speaks of tpub
 * keys, else for Mainnet.
 *
 * Returns: the extracted keys; Encrypted when the file has encrypted key records and no
 *          passphrase is given (before any key is read); the failures of unlock when a
 *          passphrase is given and the file has encrypted keys or master keys (a passphrase
 *          for a file of master keys is checked even when no key needs it); or the Corrupt
 *          failures of plain_secret and crypted_secret.
 * In:      passphrase: the passphrase's UTF-8 bytes, or nothing.
 */
error::Result<Extracted> extract(const WalletFile& file, std::optional<ByteView> passphrase,
                                 StopToken stop = {});

// The most keys a file may give to look coins up for: far more than any real wallet has.
inline constexpr std::uint64_t max_scan_keys = 1'000'000;

/* The keys to look coins up for: extract, then Extracted::keys_for_scan.
 *
 * Returns: the keys and the skipped descriptors with their public texts; the failures of
 *          extract; TooManyAddresses with the count when the keys would pass max_scan_keys or
 *          options.max_keys, found before any is derived (the legacy keys before any is
 *          decrypted); or Cancelled when options.stop asked for it.
 * In:      gap: the look-ahead past the used range, 1 to 1000.
 */
struct KeyOptions {
    StopToken stop;
    std::optional<std::uint64_t> max_keys;  // the caller's own bound, below max_scan_keys
};
error::Result<WalletKeys> wallet_keys(const WalletFile& file, std::optional<ByteView> passphrase,
                                      std::uint32_t gap, const KeyOptions& options = {});

}  // namespace walletdat
