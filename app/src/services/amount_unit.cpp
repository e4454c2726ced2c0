#include "services/amount_unit.h"

namespace kesto {

QString rawText(AmountUnit unit) {
    switch (unit) {
        case AmountUnit::ltc:
            return QStringLiteral("ltc");
        case AmountUnit::litoshis:
            return QStringLiteral("litoshis");
        case AmountUnit::usd:
            return QStringLiteral("usd");
    }
    return {};
}

std::optional<AmountUnit> amountUnitFromRawText(QStringView text) {
    for (AmountUnit unit : allAmountUnits) {
        if (text == rawText(unit)) return unit;
    }
    return std::nullopt;
}

}  // namespace kesto
