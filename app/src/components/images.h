#pragma once

#include <QLatin1StringView>

namespace kesto {

// The pictures drawn for the application, as SVG resources.
inline constexpr QLatin1StringView litecoinCoinImage{":/images/LitecoinCoin.svg"};
inline constexpr QLatin1StringView applicationIconImage{":/images/kesto-wallet.svg"};

}  // namespace kesto
