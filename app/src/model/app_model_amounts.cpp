/*
 * Turns litoshis into text in the user's unit, reads typed amounts, and steps through the units on
 * offer. Formatting and stepping start from effectiveUnit() rather than the stored choice, so
 * dollars drop out while usdReady_ is false.
 */
#include <algorithm>
#include <vector>

#include "model/app_model.h"

namespace kesto {

bool AppModel::priceUsable(const std::optional<LTCPrice>& price) const {
    return price && price->isUsable(now());
}

// unit_ itself is untouched, so amounts return to dollars once they are ready.
AmountUnit AppModel::effectiveUnit() const {
    return unit_ == AmountUnit::usd && !usdReady_ ? AmountUnit::ltc : unit_;
}

QString AppModel::usdNote() const {
    if (usdReady_) {
        return QStringLiteral("Amounts in US dollars, at ") + explorer_.host() +
               QStringLiteral("'s price.");
    }
    if (info_ && info_->litecoinNetwork != QLatin1StringView("mainnet")) {
        return QStringLiteral("Test coins have no dollar value.");
    }
    return QStringLiteral("The LTC price isn't available right now.");
}

QString AppModel::format(quint64 litoshis) const {
    switch (effectiveUnit()) {
        case AmountUnit::litoshis:
            return groupedNumber(litoshis) +
                   (litoshis == 1 ? QStringLiteral(" litoshi") : QStringLiteral(" litoshis"));
        case AmountUnit::usd:
            // The price may have aged since usdReady_ was set; an unusable one falls through to
            // LTC.
            if (priceUsable(price_)) return usdText(litoshis, *price_);
            break;
        case AmountUnit::ltc:
            break;
    }
    return ltcText(litoshis) + QStringLiteral(" LTC");
}

QString AppModel::formatWithUSD(quint64 litoshis) const {
    if (effectiveUnit() != AmountUnit::usd || !price_) return format(litoshis);
    return ltcText(litoshis) + QStringLiteral(" LTC (≈ ") + usdText(litoshis, *price_) + u')';
}

quint64 AppModel::parseAmount(const QString& text) const {
    return kesto::parseAmount(text, unit_, price_, now());
}

void AppModel::cycleUnit() {
    std::vector<AmountUnit> candidates = {AmountUnit::ltc, AmountUnit::litoshis};
    if (usdReady_) candidates.push_back(AmountUnit::usd);
    const auto found = std::find(candidates.begin(), candidates.end(), effectiveUnit());
    const std::size_t position =
        found == candidates.end() ? 0 : static_cast<std::size_t>(found - candidates.begin());
    // From litoshis without dollars, (1 + 1) % 2 = 0 leads back to LTC; with dollars, 2 % 3 = 2
    // picks them.
    setUnit(candidates[(position + 1) % candidates.size()]);
}

}  // namespace kesto
