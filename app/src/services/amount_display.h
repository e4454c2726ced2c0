#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <functional>
#include <optional>

#include "services/amount_unit.h"
#include "services/amounts.h"
#include "services/litoshis.h"
#include "services/ltc_price.h"

namespace kesto {

// Amounts in the user's unit: the chosen unit, the dollar price and the clock its age is
// measured on, as one value that widgets format and read amounts with. A copy doesn't follow
// the model; screens hand their widgets a new one when the unit or the price changes.
// Every member has an initializer, so that g++ takes a designated list that leaves some out.
struct AmountDisplay {
    // The unit the user chose, also dollars while no usable price is held.
    AmountUnit unit = AmountUnit::ltc;
    std::optional<LTCPrice> price{};
    // Whether dollars can be chosen: the last check found the price usable.
    bool usdReady = false;
    // The wall clock of the price's age.
    std::function<QDateTime()> clock = &QDateTime::currentDateTimeUtc;
    // The host the price comes from, named by the dollar note.
    QString priceSource{};
    // The bridge runs on test coins, which have no dollar value.
    bool testCoins = false;

    QDateTime now() const { return clock(); }
    // Whether a price is held that is usable now.
    bool priceUsable() const;

    // The unit amounts are shown in: `unit`, except dollars while not `usdReady` show LTC.
    AmountUnit effectiveUnit() const;
    // Whether `candidate` can be chosen now: any unit while `usdReady`, else those that need no
    // price.
    bool canChoose(AmountUnit candidate) const;
    // The unit after the effective one in the order of the units, skipping those that can't be
    // chosen now: LTC, litoshis, then dollars while `usdReady`.
    AmountUnit nextUnit() const;
    // One sentence about the dollar unit, for the unit picker and the amount field.
    QString usdNote() const;

    // n litoshis in the effective unit: "1.5 LTC", "10,000 litoshis", "$6.42". Dollars without
    // a price usable now show LTC.
    QString format(quint64 litoshis) const;
    // The same amount as its number and its unit's word, as `format` joins them.
    AmountParts parts(quint64 litoshis) const;
    // n litoshis in LTC with the dollar value at the held price beside it while dollars are
    // shown: "1.5 LTC (≈ $120.00)"; otherwise the text of `format`.
    QString formatWithUSD(quint64 litoshis) const;
    QString format(Litoshis amount) const { return format(amount.count()); }
    QString formatWithUSD(Litoshis amount) const { return formatWithUSD(amount.count()); }
    // "−" (U+2212) before an amount below zero, then the `format` of its size.
    QString formatSigned(SignedAmount amount) const;

    // What the user typed, read in the chosen unit (not the effective one).
    // Throws: UnitError with the sentence to show.
    quint64 parseAmount(QStringView text) const;
};

}  // namespace kesto
