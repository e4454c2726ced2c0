#pragma once

#include <QString>
#include <QStringView>

#include <optional>

#include "services/closed_set.h"

namespace kesto {

// The unit the user shows and types amounts in.
enum class AmountUnit { ltc, litoshis, usd };

// Every fact of a unit that isn't a rule of reading or writing its numbers.
struct AmountUnitFacts {
    // The stored form, also the unit's id.
    QStringView rawText;
    // Its name where amounts are shown and the unit is chosen.
    QStringView displayName;
    // The most digits after the point an amount in it is typed with.
    int decimals;
    // The example amount an empty field shows.
    QStringView prompt;
    // The word after the number, where the number is 1 and where it is any other; empty where
    // the number carries its unit itself ("$6.42").
    QStringView wordForOne;
    QStringView word;
    // Amounts in it need a usable dollar price: without one it can't be chosen, and amounts
    // show in the fallback unit.
    bool needsPrice;
};

// The units' one table: a unit added to the enumeration doesn't compile until it has its row
// here, and then is offered, read and written with the others.
constexpr AmountUnitFacts facts(AmountUnit unit) {
    switch (unit) {
        case AmountUnit::ltc:
            return {u"ltc", u"LTC", 8, u"0.0001", u"LTC", u"LTC", false};
        case AmountUnit::litoshis:
            return {u"litoshis", u"litoshis", 0, u"10,000", u"litoshi", u"litoshis", false};
        case AmountUnit::usd:
            return {u"usd", u"USD", 2, u"6.42", u"", u"", true};
    }
    return {};
}

// Whether `unit` is one of the enumeration's: true of exactly those with a row.
constexpr bool isAmountUnit(AmountUnit unit) {
    return !facts(unit).rawText.isEmpty();
}

// Every unit once, in the enumeration's order, which is the order they are offered in; whatever
// holds one thing per unit is sized from this list. The first is the one amounts fall back to.
inline constexpr auto allAmountUnits = everyMember<AmountUnit, isAmountUnit>();

// The unit amounts fall back to while the chosen one needs a price that isn't usable.
inline constexpr AmountUnit fallbackUnit = allAmountUnits.front();
static_assert(!facts(fallbackUnit).needsPrice, "the fallback unit must need no price");

// The stored form: "ltc", "litoshis" or "usd"; also the unit's id.
QString rawText(AmountUnit unit);

// The unit's name where amounts are shown: "LTC", "litoshis" or "USD".
QString displayName(AmountUnit unit);

// The unit whose raw text is exactly `text`, or nothing.
std::optional<AmountUnit> amountUnitFromRawText(QStringView text);

// Which units a sentence offers: all of them, or those that need no price.
enum class OfferedUnits { all, withoutPrice };

// The display names of the offered units as one choice, in their order: "LTC, litoshis or USD",
// or "LTC or litoshis" without the price.
QString unitChoice(OfferedUnits offered);

}  // namespace kesto
