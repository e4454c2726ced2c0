#include "services/amount_unit.h"

#include <QStringList>

namespace kesto {

QString rawText(AmountUnit unit) {
    return rowOf(unit).rawText.toString();
}

QString displayName(AmountUnit unit) {
    return rowOf(unit).displayName.toString();
}

std::optional<AmountUnit> amountUnitFromRawText(QStringView text) {
    for (const AmountUnitRow& row : amountUnitRows) {
        if (text == row.rawText) return row.unit;
    }
    return std::nullopt;
}

QString unitChoice(OfferedUnits offered) {
    QStringList names;
    for (const AmountUnitRow& row : amountUnitRows) {
        if (offered == OfferedUnits::all || !row.needsPrice) names << row.displayName.toString();
    }
    const QString last = names.takeLast();
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

}  // namespace kesto
