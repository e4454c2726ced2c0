#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

#include "services/bridge/bridge_records.h"
#include "services/core_client/wallet_core_answers.h"

namespace kesto {

// A coin the bridge found at one of an opened wallet file's addresses, with that address and so
// the key that can spend it.
struct FoundCoin {
    ScannedCoin coin;
    ScanAddress address;

    // The coin's value in litoshis.
    quint64 litoshis() const;

    bool operator==(const FoundCoin&) const = default;
};

size_t qHash(const FoundCoin& found, size_t seed = 0) noexcept;

// The found coins of one address kind.
struct KindTotal {
    QString kind;  // "p2pkh", "p2shP2wpkh", "p2wpkh" or "p2tr"
    int count = 0;
    quint64 total = 0;  // litoshis; held at the 64-bit maximum rather than wrapping past it

    bool operator==(const KindTotal&) const = default;
};

// The scanned coins that pay one of `addresses`, in the bridge's order, each with the first
// address of that script; the others are dropped.
std::vector<FoundCoin> foundCoins(const std::vector<ScanAddress>& addresses,
                                  const std::vector<ScannedCoin>& scanned);

// One total for each kind that has coins, in the order Legacy, Nested SegWit, Native SegWit,
// Taproot; coins of any other kind are in none.
std::vector<KindTotal> kindTotals(const std::vector<FoundCoin>& found);

// The sum of the coins' values, held at the 64-bit maximum.
quint64 foundTotal(const std::vector<FoundCoin>& found);

}  // namespace kesto
