#include "services/amount_display.h"

#include <algorithm>
#include <vector>

#include "services/amounts.h"

namespace kesto {

bool AmountDisplay::priceUsable() const {
    return price && price->isUsable(now());
}

AmountUnit AmountDisplay::effectiveUnit() const {
    return unit == AmountUnit::usd && !usdReady ? AmountUnit::ltc : unit;
}

AmountUnit AmountDisplay::nextUnit() const {
    std::vector<AmountUnit> candidates = {AmountUnit::ltc, AmountUnit::litoshis};
    if (usdReady) candidates.push_back(AmountUnit::usd);
    const auto found = std::find(candidates.begin(), candidates.end(), effectiveUnit());
    const std::size_t position =
        found == candidates.end() ? 0 : static_cast<std::size_t>(found - candidates.begin());
    return candidates[(position + 1) % candidates.size()];
}

QString AmountDisplay::usdNote() const {
    if (usdReady) {
        return QStringLiteral("Amounts in US dollars, at ") + priceSource +
               QStringLiteral("'s price.");
    }
    if (testCoins) return QStringLiteral("Test coins have no dollar value.");
    return QStringLiteral("The LTC price isn't available right now.");
}

QString AmountDisplay::format(quint64 litoshis) const {
    switch (effectiveUnit()) {
        case AmountUnit::litoshis:
            return groupedNumber(litoshis) +
                   (litoshis == 1 ? QStringLiteral(" litoshi") : QStringLiteral(" litoshis"));
        case AmountUnit::usd:
            if (priceUsable()) return usdText(litoshis, *price);
            break;
        case AmountUnit::ltc:
            break;
    }
    return ltcText(litoshis) + QStringLiteral(" LTC");
}

QString AmountDisplay::formatWithUSD(quint64 litoshis) const {
    if (effectiveUnit() != AmountUnit::usd || !price) return format(litoshis);
    return ltcText(litoshis) + QStringLiteral(" LTC (≈ ") + usdText(litoshis, *price) + u')';
}

QString AmountDisplay::formatSigned(SignedAmount amount) const {
    const QString formatted = format(amount.size);
    return amount.isBelowZero() ? QStringLiteral("\u2212") + formatted : formatted;
}

quint64 AmountDisplay::parseAmount(QStringView text) const {
    return kesto::parseAmount(text, unit, price, now());
}

}  // namespace kesto
