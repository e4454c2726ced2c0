/*
 * Looks units up in the facts table, by unit or by stored form, and joins their names into a
 * choice.
 */
#include "services/amount_unit.h"

#include <QStringList>

namespace kesto {

QString rawText(AmountUnit unit) {
    return facts(unit).rawText.toString();
}

QString displayName(AmountUnit unit) {
    return facts(unit).displayName.toString();
}

std::optional<AmountUnit> amountUnitFromRawText(QStringView text) {
    for (const AmountUnit unit : allAmountUnits) {
        // The match is case-sensitive: "ltc" is found, "LTC" isn't.
        if (text == facts(unit).rawText) return unit;
    }
    return std::nullopt;
}

QString unitChoice(OfferedUnits offered) {
    QStringList names;
    for (const AmountUnit unit : allAmountUnits) {
        const AmountUnitFacts row = facts(unit);
        if (offered == OfferedUnits::all || !row.needsPrice) names << row.displayName.toString();
    }
    // takeLast needs a non-empty list, which holds because the fallback unit needs no price and so
    // is offered either way.
    const QString last = names.takeLast();
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

}  // namespace kesto
