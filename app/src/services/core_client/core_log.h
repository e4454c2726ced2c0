#pragma once

#include <QLoggingCategory>

namespace kesto {

// The wallet-core client's debug messages: the core's refusals, and failures it lets pass. Off
// unless asked for (QT_LOGGING_RULES="kesto.core.debug=true"); a line says what failed with the
// failure's own sentence (`loggable`), never a secret, a key, a passphrase or an address.
Q_DECLARE_LOGGING_CATEGORY(lcCore)

}  // namespace kesto
