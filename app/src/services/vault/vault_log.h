#pragma once

#include <QLoggingCategory>

namespace kesto {

// The key vault's debug messages: the cause of a failure that reaches the user as a plainer one.
// Off unless asked for (QT_LOGGING_RULES="kesto.vault.debug=true"); a line says what failed with
// the failure's own sentence (`loggable`), never a secret, a key, a passphrase or an address.
Q_DECLARE_LOGGING_CATEGORY(lcVault)

}  // namespace kesto
