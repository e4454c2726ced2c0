#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

#include "services/bridge/bridge_records.h"

namespace kesto::test {

// A transaction that pays coins to one script, as a funding transaction of the wallet's coins.
struct FundingTransaction {
    QString txid;  // display order
    QString hex;
    std::vector<Utxo> coins;  // its outputs, in order
};

// A well-formed transaction paying each of `values` (litoshis) to `script` (hex), spending a
// made-up coin that `seed` tells apart. Its coins carry `confirmations`.
FundingTransaction fundingTransaction(const QString& script, const std::vector<quint64>& values,
                                      quint32 seed, qint64 confirmations = 1);
// A coinbase transaction, as a miner's, paying each of `values` to `script`; `seed` goes in its
// input's script, as a block height does.
FundingTransaction miningTransaction(const QString& script, const std::vector<quint64>& values,
                                     quint32 seed, qint64 confirmations = 1);

}  // namespace kesto::test
