#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace kesto {

// The unit the user shows and types amounts in.
enum class AmountUnit { ltc, litoshis, usd };

// Every fact of a unit that isn't a rule of reading or writing its numbers.
struct AmountUnitRow {
    AmountUnit unit;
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

// Every unit once, in the order of the enumeration, which is the order they are offered in.
// The first is the one amounts fall back to.
inline constexpr std::array amountUnitRows = {
    AmountUnitRow{AmountUnit::ltc, u"ltc", u"LTC", 8, u"0.0001", u"LTC", u"LTC", false},
    AmountUnitRow{AmountUnit::litoshis, u"litoshis", u"litoshis", 0, u"10,000", u"litoshi",
                  u"litoshis", false},
    AmountUnitRow{AmountUnit::usd, u"usd", u"USD", 2, u"6.42", u"", u"", true},
};

// The unit after `unit` in the enumeration, none after the last. Its switch names every unit, so
// that a unit added to the enumeration doesn't compile until it has its place here, and then
// its row in amountUnitRows (checked below).
constexpr std::optional<AmountUnit> unitAfter(AmountUnit unit) {
    switch (unit) {
        case AmountUnit::ltc:
            return AmountUnit::litoshis;
        case AmountUnit::litoshis:
            return AmountUnit::usd;
        case AmountUnit::usd:
            return std::nullopt;
    }
    return std::nullopt;
}

static_assert(
    [] {
        std::optional<AmountUnit> next = AmountUnit::ltc;
        for (std::size_t index = 0; index < amountUnitRows.size(); ++index) {
            const AmountUnit listed = amountUnitRows[index].unit;
            if (next != listed || static_cast<std::size_t>(listed) != index) return false;
            next = unitAfter(listed);
        }
        return !next.has_value();
    }(),
    "amountUnitRows must hold every AmountUnit once, in order");

// The row of `unit`: rows are in the order of the enumeration.
constexpr const AmountUnitRow& rowOf(AmountUnit unit) {
    return amountUnitRows[static_cast<std::size_t>(unit)];
}

// Every unit once, in the order of the rows; whatever holds one thing per unit is sized from
// this list.
inline constexpr std::array allAmountUnits = [] {
    std::array<AmountUnit, amountUnitRows.size()> units{};
    for (std::size_t index = 0; index < units.size(); ++index) {
        units[index] = amountUnitRows[index].unit;
    }
    return units;
}();

// The unit amounts fall back to while the chosen one needs a price that isn't usable.
inline constexpr AmountUnit fallbackUnit = amountUnitRows.front().unit;
static_assert(!rowOf(fallbackUnit).needsPrice, "the fallback unit must need no price");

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
