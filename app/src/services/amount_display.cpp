/*
 * Writes litoshi counts in the unit in force and reads typed text in the chosen one. Formatting
 * runs through parts, which hands the price on while the clock finds it usable; amountParts then
 * falls back to LTC for a price that has aged, even if usdReady still stands.
 */
#include "services/amount_display.h"

#include "services/amounts.h"

namespace kesto {

bool AmountDisplay::priceUsable() const {
    return price && price->isUsable(now());
}

AmountUnit AmountDisplay::effectiveUnit() const {
    return canChoose(unit) ? unit : fallbackUnit;
}

bool AmountDisplay::canChoose(AmountUnit candidate) const {
    return usdReady || !facts(candidate).needsPrice;
}

AmountUnit AmountDisplay::nextUnit() const {
    const auto from = static_cast<std::size_t>(effectiveUnit());
    // Positions wrap round the list: from litoshis (1) without usdReady, step 1 reaches dollars
    // and is refused, and step 2 gives (1 + 2) % 3 = 0, LTC.
    for (std::size_t step = 1; step < allAmountUnits.size(); ++step) {
        const AmountUnit candidate = allAmountUnits[(from + step) % allAmountUnits.size()];
        if (canChoose(candidate)) return candidate;
    }
    return effectiveUnit();
}

QString AmountDisplay::usdNote() const {
    if (usdReady) {
        return QStringLiteral("Amounts in US dollars, at ") + priceSource +
               QStringLiteral("'s price.");
    }
    if (testCoins) return QStringLiteral("Test coins have no dollar value.");
    return QStringLiteral("The LTC price isn't available right now.");
}

AmountParts AmountDisplay::parts(quint64 litoshis) const {
    return amountParts(litoshis, effectiveUnit(), priceUsable() ? price : std::nullopt);
}

QString AmountDisplay::format(quint64 litoshis) const {
    return parts(litoshis).joined();
}

QString AmountDisplay::formatWithUSD(quint64 litoshis) const {
    if (effectiveUnit() != AmountUnit::usd || !price) return format(litoshis);
    return amountParts(litoshis, AmountUnit::ltc).joined() + QStringLiteral(" (≈ ") +
           amountParts(litoshis, AmountUnit::usd, price).joined() + u')';
}

QString AmountDisplay::formatSigned(SignedAmount amount) const {
    const QString formatted = format(amount.size);
    return amount.isBelowZero() ? QStringLiteral("\u2212") + formatted : formatted;
}

quint64 AmountDisplay::parseAmount(QStringView text) const {
    // Qualified because the member of the same name hides the free function. The price goes along
    // unchecked; the dollar reader refuses one that isn't usable.
    return kesto::parseAmount(text, unit, price, now());
}

}  // namespace kesto
