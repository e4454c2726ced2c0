#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

namespace kesto {

// How long ago a payment or withdrawal was recorded, by the model's clock. A record dated in
// the future (the clock was ahead when it was written, or was put back since) counts from the
// first moment this process saw it ahead of the clock, and again from the moment the clock is
// put back behind that, so that an hour's rule ends after an hour of the program's own clock
// instead of once the clock catches up. The stored date stays as it was: only this process
// remembers when it started counting, so a restart counts such a record's hour again.
class RecordAges {
  public:
    // The milliseconds since the record of `txid` dated `recorded`, at `now`; never negative.
    qint64 msecsSince(const QString& txid, const QDateTime& recorded, const QDateTime& now);
    // Forgets the records whose txid isn't in `held`.
    void keepOnly(const QSet<QString>& held);

  private:
    struct Counted {
        QDateTime recorded;  // the record's own date, so that a record made again starts afresh
        QDateTime since;
    };
    QHash<QString, Counted> counted_;
};

}  // namespace kesto
