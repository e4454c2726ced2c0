/*
 * Judges a price by its signed age, so one difference covers both a stale stamp and one from
 * ahead.
 */
#include "services/ltc_price.h"

namespace kesto {

bool LTCPrice::isUsable(const QDateTime& now) const {
    constexpr qint64 maximumAgeMs = 600'000;
    constexpr qint64 maximumLeadMs = 60'000;
    if (usdCents == 0 || !fetched.isValid() || !now.isValid()) return false;
    const qint64 ageMs = fetched.msecsTo(now);
    return ageMs <= maximumAgeMs && -ageMs < maximumLeadMs;
}

}  // namespace kesto
