/*
 * Keeps a list in order of use and a hash of iterators into it in step: a hit moves to the front,
 * and room for a new entry is made from the back.
 */
#include "model/raw_transaction_cache.h"

#include <utility>

namespace kesto {

QString RawTransactionCache::keyOf(Network network, const QString& txid) {
    switch (network) {
        case Network::kesto:
            return u'k' + txid;
        case Network::litecoin:
            return u'l' + txid;
    }
    return txid;
}

qint64 RawTransactionCache::sizeOf(const Entry& entry) {
    // Two bytes a character: a 65-character key with 500 characters of hex counts as 1,130. The
    // overhead of list and hash isn't counted.
    return static_cast<qint64>(entry.key.size() + entry.hex.size()) *
           static_cast<qint64>(sizeof(QChar));
}

std::optional<QString> RawTransactionCache::find(Network network, const QString& txid) {
    const auto found = index_.constFind(keyOf(network, txid));
    if (found == index_.constEnd()) return std::nullopt;
    // Splicing relinks the node without copying it, so the iterator in the index stays valid.
    entries_.splice(entries_.begin(), entries_, *found);
    return entries_.front().hex;
}

void RawTransactionCache::keep(Network network, const QString& txid, QString hex) {
    QString key = keyOf(network, txid);
    if (const auto old = index_.constFind(key); old != index_.constEnd()) {
        bytes_ -= sizeOf(**old);
        entries_.erase(*old);
        index_.erase(old);
    }
    Entry entry{std::move(key), std::move(hex)};
    const qint64 size = sizeOf(entry);
    if (size > bound_) return;
    while (!entries_.empty() && bytes_ + size > bound_) {
        bytes_ -= sizeOf(entries_.back());
        // The key lives in the entry, so the index drops it before the entry is popped.
        index_.remove(entries_.back().key);
        entries_.pop_back();
    }
    entries_.push_front(std::move(entry));
    index_.insert(entries_.front().key, entries_.begin());
    bytes_ += size;
}

}  // namespace kesto
