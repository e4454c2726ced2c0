#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <list>
#include <optional>

#include "services/network.h"

namespace kesto {

// Previous transactions kept between preparations, by network and id. A transaction never
// changes once its id is known, so an answer whose decoded id is the one asked for stays good:
// only those are kept, and a second Review fetches only the coins that are new. The hex held is
// bounded in bytes; the transaction used longest ago goes first.
class RawTransactionCache {
  public:
    // About 25,000 typical funding transactions.
    static constexpr qint64 defaultByteBound = 32 * 1024 * 1024;

    explicit RawTransactionCache(qint64 byteBound = defaultByteBound) : bound_(byteBound) {}

    // The hex kept for `txid` on `network`, which then counts as just used.
    std::optional<QString> find(Network network, const QString& txid);
    // Keeps `hex`, which the caller decoded to `txid`, dropping what was used longest ago until
    // the bound holds. A transaction larger than the bound by itself is not kept.
    void keep(Network network, const QString& txid, QString hex);

    qint64 bytes() const { return bytes_; }

  private:
    struct Entry {
        QString key;  // the network's letter, then the id
        QString hex;
    };
    static QString keyOf(Network network, const QString& txid);
    static qint64 sizeOf(const Entry& entry);

    qint64 bound_;
    qint64 bytes_ = 0;
    // The most recently used first.
    std::list<Entry> entries_;
    QHash<QString, std::list<Entry>::iterator> index_;
};

}  // namespace kesto
