/*
 * Maps a unit to its fixed label; a value that matches no case falls through to an empty string.
 */
#include "components/unit_names.h"

namespace kesto {

QString displayName(AmountUnit unit) {
    switch (unit) {
        case AmountUnit::ltc:
            return QStringLiteral("LTC");
        case AmountUnit::litoshis:
            return QStringLiteral("litoshis");
        case AmountUnit::usd:
            return QStringLiteral("USD");
    }
    return {};
}

}  // namespace kesto
