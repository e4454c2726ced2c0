/*
 * Measures age from the record's date, or from a remembered start once that date was found ahead
 * of `now`.
 */
#include "model/record_ages.h"

namespace kesto {

qint64 RecordAges::msecsSince(const QString& txid, const QDateTime& recorded,
                              const QDateTime& now) {
    auto found = counted_.find(txid);
    if (found != counted_.end() && found->recorded != recorded) {
        counted_.erase(found);
        found = counted_.end();
    }
    const QDateTime since = found != counted_.end() ? found->since : recorded;
    // A record dated 15:00 and seen at 12:00 gives 0 and starts counting there; at 12:20 it gives
    // 20 minutes.
    if (since <= now) return since.msecsTo(now);
    counted_.insert(txid, Counted{recorded, now});
    return 0;
}

void RecordAges::keepOnly(const QSet<QString>& held) {
    counted_.removeIf(
        [&](QHash<QString, Counted>::iterator entry) { return !held.contains(entry.key()); });
}

}  // namespace kesto
