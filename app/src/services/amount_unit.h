#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kesto {

// The unit the user shows and types amounts in.
enum class AmountUnit { ltc, litoshis, usd };

inline constexpr std::array<AmountUnit, 3> allAmountUnits = {AmountUnit::ltc, AmountUnit::litoshis,
                                                             AmountUnit::usd};

// The stored form: "ltc", "litoshis" or "usd"; also the unit's id.
QString rawText(AmountUnit unit);

// The unit whose raw text is exactly `text`, or nothing.
std::optional<AmountUnit> amountUnitFromRawText(QStringView text);

}  // namespace kesto
