#pragma once

#include <QUrl>

namespace kesto {

// The public Litecoin explorer's base URL built into the program: the CMake cache variable
// KESTO_EXPLORER_URL, whose default is the local bridge's.
const QUrl& explorerUrl();

}  // namespace kesto
