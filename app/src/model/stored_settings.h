#pragma once

#include <QLatin1StringView>
#include <QSettings>

#include <memory>

namespace kesto {

// The keys of the settings the model keeps: the display unit, the bridge server's URL and the
// wallet's address.
inline constexpr QLatin1StringView unitKey("amountUnit");
inline constexpr QLatin1StringView serverKey("server");
inline constexpr QLatin1StringView addressKey("address");

// The application's settings file: IniFormat at the XDG config location, organisation and
// application "kesto-wallet". Opened afresh for each use, so that a failed write of one use
// leaves no error status behind for the next.
std::unique_ptr<QSettings> openSettings();

// Writes what `settings` holds to its file.
// Returns: whether the file now holds it.
bool syncSettings(QSettings& settings);

}  // namespace kesto
