/*
 * Joins the coins a scan returned to the addresses that own them, and works out totals and
 * maturity from the result. Coins and addresses are matched by script. The functions keep no state
 * between calls, and the value sums saturate, so a total too large for 64 bits stays at the
 * maximum.
 */
#include "model/found_coins.h"

#include <QHash>
#include <QHashFunctions>

#include <algorithm>
#include <array>

#include "services/amounts.h"

namespace kesto {

quint64 FoundCoin::litoshis() const {
    return coin.value.count();
}

size_t qHash(const FoundCoin& found, size_t seed) noexcept {
    return qHashMulti(seed, found.coin, found.address);
}

qint64 blocksUntilMature(std::optional<qint64> height, qint64 tip) {
    // An unknown or impossible height counts as no confirmations, so the coin is treated as too
    // young rather than as spendable.
    if (!height || *height < 0 || *height > tip) return coinbaseMaturity;
    // The coin's own block is its first confirmation: with the tip at 1000, a coin at height 1000
    // has 99 blocks left and one at 901 has none.
    const qint64 confirmations = tip - *height + 1;
    return confirmations >= coinbaseMaturity ? 0 : coinbaseMaturity - confirmations;
}

bool isCoinbase(const DecodedTransaction& transaction) {
    // Inputs are compared as "txid:index" text; a coinbase's only input names an all-zero txid and
    // the highest 32-bit index.
    static const QString noCoin = QString(64, u'0') + QStringLiteral(":4294967295");
    return transaction.inputs.size() == 1 && transaction.inputs.front() == noCoin;
}

std::vector<FoundCoin> foundCoins(const std::vector<ScanAddress>& addresses,
                                  const std::vector<ScannedCoin>& scanned) {
    // Only the scripts the bridge found are looked for, each at its first address: a table of
    // the coins' scripts is far smaller than one of every address's.
    QHash<QString, const ScanAddress*> byScript;
    byScript.reserve(static_cast<qsizetype>(scanned.size()));
    for (const ScannedCoin& coin : scanned) byScript.insert(coin.script, nullptr);
    // Taken from the table, not from `scanned`, since coins that share a script have one entry;
    // the loop ends early once every script has its address.
    qsizetype unmatched = byScript.size();
    for (auto address = addresses.begin(); unmatched > 0 && address != addresses.end(); ++address) {
        const auto entry = byScript.find(address->script);
        // An entry already filled belongs to an earlier address, which keeps it.
        if (entry == byScript.end() || *entry) continue;
        *entry = &*address;
        --unmatched;
    }
    std::vector<FoundCoin> found;
    found.reserve(scanned.size());
    for (const ScannedCoin& coin : scanned) {
        // The pointer is null for a script that none of the addresses has.
        if (const ScanAddress* address = byScript.value(coin.script)) {
            found.push_back({coin, *address});
        }
    }
    return found;
}

std::vector<KindTotal> kindTotals(const std::vector<FoundCoin>& found) {
    static const std::array<QString, 4> kinds{QStringLiteral("p2pkh"), QStringLiteral("p2shP2wpkh"),
                                              QStringLiteral("p2wpkh"), QStringLiteral("p2tr")};
    std::vector<KindTotal> totals;
    // One pass over the coins for each kind, so the fixed list sets the order of the totals, not
    // the order in which coins were found.
    for (const QString& kind : kinds) {
        KindTotal total{kind, 0, 0};
        for (const FoundCoin& coin : found) {
            if (coin.address.kind != kind) continue;
            ++total.count;
            total.total = saturatingSum(total.total, coin.litoshis());
        }
        if (total.count > 0) totals.push_back(total);
    }
    return totals;
}

quint64 foundTotal(const std::vector<FoundCoin>& found) {
    quint64 total = 0;
    for (const FoundCoin& coin : found) total = saturatingSum(total, coin.litoshis());
    return total;
}

quint64 immatureTotal(const std::vector<ImmatureCoin>& immature) {
    quint64 total = 0;
    for (const ImmatureCoin& coin : immature) total = saturatingSum(total, coin.found.litoshis());
    return total;
}

qint64 longestWait(const std::vector<ImmatureCoin>& immature) {
    qint64 longest = 0;
    for (const ImmatureCoin& coin : immature) longest = std::max(longest, coin.blocksLeft);
    return longest;
}

}  // namespace kesto
