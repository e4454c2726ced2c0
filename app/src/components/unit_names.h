#pragma once

#include <QString>

#include "services/amount_unit.h"

namespace kesto {

// The unit's name where the components show it: "LTC", "litoshis" or "USD".
QString displayName(AmountUnit unit);

}  // namespace kesto
