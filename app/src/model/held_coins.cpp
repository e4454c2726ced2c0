/*
 * Sums what an address has tied up in recorded payments that its history doesn't list, and words
 * that sum for display. The payments give a set of coin names, and the view's unspent coins are
 * then checked against it, so a coin the view no longer has adds nothing.
 */
#include "model/held_coins.h"
#include "model/model_messages.h"

#include <QSet>

#include "services/amounts.h"

namespace kesto {

quint64 heldLitoshis(const AddressView& view, const std::vector<Outgoing>& outgoing,
                     Network network) {
    QSet<QString> listed;
    for (const HistoryEntry& entry : view.history) listed.insert(entry.txid);
    QSet<QString> held;
    for (const Outgoing& record : outgoing) {
        if (record.network != network || listed.contains(record.txid)) continue;
        // As a set, a coin named by two payments counts once.
        for (const QString& coin : record.spent) held.insert(coin);
    }
    if (held.isEmpty()) return 0;
    quint64 total = 0;
    for (const Utxo& coin : view.utxos) {
        // The name must be built exactly as `spent` stores it, "txid:vout".
        if (coin.confirmations < 1 || !held.contains(coin.txid + u':' + QString::number(coin.vout)))
            continue;
        if (coin.value.reading()) total = saturatingSum(total, coin.value.reading()->count());
    }
    return total;
}

std::optional<QString> heldCoinsNote(const AmountDisplay& amounts, const AddressView& view,
                                     const std::vector<Outgoing>& outgoing, Network network) {
    const quint64 held = heldLitoshis(view, outgoing, network);
    if (held == 0) return std::nullopt;
    return model_message::heldCoinsNote(amounts.format(held));
}

}  // namespace kesto
