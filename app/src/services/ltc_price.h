#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace kesto {

// The dollar price of one LTC.
struct LTCPrice {
    quint64 usdCents = 0;  // US cents per 1 LTC
    QDateTime fetched;

    // True at `now` when the price is not 0, at most 600 s old and less than 60 s ahead.
    bool isUsable(const QDateTime& now) const;

    bool operator==(const LTCPrice&) const = default;
};

}  // namespace kesto
