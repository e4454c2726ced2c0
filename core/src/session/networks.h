#pragma once

#include <optional>
#include <string_view>

#include "lib/versions.h"
#include "records/wallet_file.h"

namespace dwc::session {

// Returns: the Litecoin versions of a wallet's network: mainnet "ltc", regtest "rltc", every
//          other value (the test networks and anything unknown) "tltc".
Versions versions_for(walletdat::WalletNetwork network);

// Returns: the Bitcoin-form versions the reader writes its addresses with on that network
//          ("bc", "bcrt" or "tb"), against which a key's own address is checked.
Versions check_versions_for(walletdat::WalletNetwork network);

// Returns: "mainnet", "testnet", "testnet4", "signet" or "regtest"; nothing when the file does
//          not tell.
std::optional<std::string_view> network_name(walletdat::WalletNetwork network);

}  // namespace dwc::session
