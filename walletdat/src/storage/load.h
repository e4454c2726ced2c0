#pragma once

#include <string_view>

#include "error/error.h"
#include "records/wallet_file.h"

namespace walletdat {

// Reads a Litecoin Core or Bitcoin Core wallet file, Berkeley DB B-tree or SQLite, and
// parses its records.  Reads only: writes nothing and creates nothing beside the file.
// Returns: the parsed file with its storage and network, or the failure (NotAWallet,
//   Unsupported, Corrupt, InUse, Io).
// In: path: a wallet file, or a folder whose "wallet.dat" is read.
error::Result<WalletFile> load(std::string_view path);

}  // namespace walletdat
