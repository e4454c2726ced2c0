#pragma once

#include <QLoggingCategory>

namespace kesto {

// The bridge client's debug messages: requests that failed and why. Off unless asked for
// (QT_LOGGING_RULES="kesto.bridge.debug=true"); a line says what failed with the failure's own
// sentence (`loggable`), never a secret, a key, a passphrase or an address.
Q_DECLARE_LOGGING_CATEGORY(lcBridge)

}  // namespace kesto
