#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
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

// A coin of a mining (coinbase) transaction can be spent from this many confirmations on.
inline constexpr qint64 coinbaseMaturity = 100;

// A found coin of a mining transaction that can't be spent yet, and so isn't swept.
struct ImmatureCoin {
    FoundCoin found;
    qint64 blocksLeft = 0;  // more blocks before it can be spent

    bool operator==(const ImmatureCoin&) const = default;
};

// The found coins split by whether a sweep can spend them now.
struct SpendableFound {
    std::vector<FoundCoin> spendable;
    std::vector<ImmatureCoin> immature;
};

// The blocks a coin of mining at `height` still needs with the chain's tip at `tip`: 0 once it
// has coinbaseMaturity confirmations; all of them while its height is unknown or above the tip.
qint64 blocksUntilMature(std::optional<qint64> height, qint64 tip);

// Whether the transaction is a coinbase: one input, which spends no coin.
bool isCoinbase(const DecodedTransaction& transaction);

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
quint64 immatureTotal(const std::vector<ImmatureCoin>& immature);
// The blocks until the last of them can be spent; 0 for none.
qint64 longestWait(const std::vector<ImmatureCoin>& immature);

}  // namespace kesto
