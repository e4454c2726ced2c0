#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <limits>
#include <optional>

#include "services/amount_unit.h"
#include "services/ltc_price.h"
#include "services/user_error.h"

// Amounts are counts of litoshis (1 LTC = 100,000,000 litoshis). The application's own texts
// group whole digits in threes with "," whatever the locale, with "." as the point.

namespace kesto {

inline constexpr quint64 litoshisPerLtc = 100'000'000;

// The largest amount `parseAmount` accepts: 84 million LTC.
inline constexpr quint64 maximumAmount = 84'000'000 * litoshisPerLtc;

// a + b, or the largest count where that does not fit: a total of stored or outside amounts
// never wraps round to a small one.
inline constexpr quint64 saturatingSum(quint64 a, quint64 b) {
    return b > std::numeric_limits<quint64>::max() - a ? std::numeric_limits<quint64>::max()
                                                       : a + b;
}

// What `parseAmount` throws: one finished sentence for the user.
class UnitError : public UserError {
  public:
    using UserError::UserError;
};

// n in decimal digits grouped in threes with ",": 1234567 gives "1,234,567".
QString groupedNumber(quint64 n);

// An amount in LTC, without trailing zeros after the point: 123456789012 litoshis give
// "1,234.56789012", 100000000 give "1".
QString ltcText(quint64 litoshis);

// An amount in dollars at `price`, rounded half up to the cent: "$80.00", or "< $0.01" for a
// positive amount under half a cent. The price's age is not checked here.
QString usdText(quint64 litoshis, const LTCPrice& price);

// An amount as the number and the unit's word after it, the split form of an amount text: "1.5"
// and "LTC", "1" and "litoshi", "$6.42" and nothing.
struct AmountParts {
    QString number;
    QString unitWord;

    // The two with a space between, or the number alone: "1.5 LTC", "$6.42".
    QString joined() const;
};

// n litoshis written in `unit`. A unit that needs a price is written at `price`, or in the
// fallback unit without one; the price's age is not checked here.
AmountParts amountParts(quint64 litoshis, AmountUnit unit,
                        const std::optional<LTCPrice>& price = std::nullopt);

// A decimal LTC text as the bridge sends it ("0.025", "12") in litoshis, without a sign: a
// leading "-" makes the whole part 0. Lenient: a part that doesn't read counts as 0, digits past
// the eighth decimal are cut, and an amount past 64 bits gives the largest count.
quint64 litoshisFromDecimal(QStringView text);

// What the user typed in `unit`, in litoshis. Dollars need a price usable at `now`. Accepts ","
// only between groups of three whole digits.
// Throws: UnitError with the sentence to show.
quint64 parseAmount(QStringView text, AmountUnit unit, const std::optional<LTCPrice>& price,
                    const QDateTime& now);

// The text an amount field shows for an amount after its unit changes to `unit`: no grouping,
// no "$". Dollars give nothing without a price usable at `now`.
std::optional<QString> editText(quint64 litoshis, AmountUnit unit,
                                const std::optional<LTCPrice>& price,
                                const QDateTime& now = QDateTime::currentDateTimeUtc());

// A decimal LTC text from the bridge made readable: "1234.50000000" gives "1,234.5" and "-0.10"
// gives "−0.1" (U+2212). Grouped with "," as every amount text of the application.
QString formatDecimalAmount(QStringView text);

}  // namespace kesto
