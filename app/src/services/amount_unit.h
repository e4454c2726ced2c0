#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kesto {

// The unit the user shows and types amounts in.
enum class AmountUnit { ltc, litoshis, usd };

// Every unit once, in the order of the enumeration; whatever holds one thing per unit is sized
// from this list.
inline constexpr std::array allAmountUnits = {AmountUnit::ltc, AmountUnit::litoshis,
                                              AmountUnit::usd};

// The unit after `unit` in the enumeration, none after the last. Its switch names every unit, so
// that a unit added to the enumeration doesn't compile until it has its place here, and then
// in allAmountUnits (checked below).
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
        for (const AmountUnit listed : allAmountUnits) {
            if (next != listed) return false;
            next = unitAfter(listed);
        }
        return !next.has_value();
    }(),
    "allAmountUnits must list every AmountUnit once, in order");

// The stored form: "ltc", "litoshis" or "usd"; also the unit's id.
QString rawText(AmountUnit unit);

// The unit whose raw text is exactly `text`, or nothing.
std::optional<AmountUnit> amountUnitFromRawText(QStringView text);

}  // namespace kesto
