#pragma once

#include <string_view>

#include "error/error.h"
#include "error/stop.h"
#include "records/wallet_file.h"

namespace walletdat {

// Reads a Litecoin Core or Bitcoin Core wallet file, Berkeley DB B-tree or SQLite, and
// parses its records.  Reads only: writes nothing and creates nothing beside the file.
// Returns: the parsed file with its storage and network, or the failure (NotAWallet,
//   Unsupported, Corrupt, InUse, Io, Cancelled).
// In: path: a wallet file, or a folder whose "wallet.dat" is read.  stop: looked at between
//   pages and records.
error::Result<WalletFile> load(std::string_view path, StopToken stop = {});

}  // namespace walletdat
