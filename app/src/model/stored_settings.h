#pragma once

#include <QSettings>

#include <memory>

namespace kesto {

// The application's settings file: IniFormat at the XDG config location, organisation and
// application "kesto-wallet". Opened afresh for each use, so that a failed write of one use
// leaves no error status behind for the next.
std::unique_ptr<QSettings> openSettings();

// Writes what `settings` holds to its file.
// Returns: whether the file now holds it.
bool syncSettings(QSettings& settings);

}  // namespace kesto
