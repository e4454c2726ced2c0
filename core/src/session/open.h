#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/util/result.h"
#include "session/reader.h"
#include "session/store.h"
#include "session/wallet_error.h"
#include "sweep/sweep_key.h"

namespace dwc::session {

// What inspect tells of a wallet file without keeping anything.
struct WalletFileSummary {
    std::string format;   // "descriptor" or "legacy"
    std::string storage;  // "berkeleyDb" or "sqlite"
    bool encrypted = false;
    std::uint64_t key_count = 0;
    std::uint64_t descriptor_count = 0;
    std::optional<std::string> network;  // absent when the file does not tell

    friend bool operator==(const WalletFileSummary&, const WalletFileSummary&) = default;
};

// One address to look coins up for, owned by the key table entry at key_ref.
struct SessionAddress {
    std::string address;  // under the session's versions
    std::vector<std::uint8_t> script;
    AddressKind kind = AddressKind::P2pkh;
    std::uint64_t key_ref = 0;
    bool change = false;

    friend bool operator==(const SessionAddress&, const SessionAddress&) = default;
};

// A descriptor that gave no keys, or a key whose address could not be reproduced.
struct SkippedEntry {
    std::string descriptor;
    std::string reason;

    friend bool operator==(const SkippedEntry&, const SkippedEntry&) = default;
};

// What an open answers with; the keys stay in the store under `id`.
struct OpenedSession {
    std::string id;
    std::string format;
    bool encrypted = false;
    std::string network;  // the resolved network, always named
    std::uint64_t key_count = 0;
    std::uint64_t script_count = 0;         // the file's redeem scripts, which are not swept
    std::vector<SessionAddress> addresses;  // in key-table order
    std::vector<SkippedEntry> skipped;
};

// The reason of a skipped key whose address the core and the reader disagree on.
inline constexpr std::string_view unreproduced_address = "its address could not be reproduced";

// What bounds an open: the caller's stop, and the most addresses it takes.
struct OpenLimits {
    walletdat::StopToken stop;
    std::optional<std::uint64_t> max_addresses;
};

/* Reads a wallet file's format, storage, encryption and network; touches no session.
 *
 * Returns: the summary, or the reader's failure as a WalletError (Cancelled when `stop`
 *          asked for it).
 */
kesto::Result<WalletFileSummary, WalletError> inspect(const WalletFileReader& reader,
                                                      std::string_view path,
                                                      walletdat::StopToken stop = {});

/* Opens a wallet file: decrypts and derives its keys, checks each key's address against the
 * reader's, and keeps the keys in a new session of the store (evicting the oldest when 4
 * are open).  Starts the store's expiry thread on the first call.
 *
 * Returns: the session's id, addresses and skipped entries; or a WalletError, in which case
 *          the store is unchanged: among them "tooManyAddresses" (with the count, found before
 *          any key is derived) when the file has more than limits.max_addresses, and
 *          "cancelled" when limits.stop asked for it.
 * In:      passphrase: used only when the file has encrypted keys or master keys; the
 *          caller wipes it.  gap: the look-ahead, 1 to 1000.
 */
kesto::Result<OpenedSession, WalletError> open(const WalletFileReader& reader, SessionStore& store,
                                               std::string_view path,
                                               std::optional<std::string_view> passphrase,
                                               std::uint32_t gap, const OpenLimits& limits = {});

}  // namespace dwc::session
