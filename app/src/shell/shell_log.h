#pragma once

#include <QLoggingCategory>

namespace kesto {

// The shell's debug messages: work it left running that failed. Off unless asked for
// (QT_LOGGING_RULES="kesto.shell.debug=true"); a line says what failed with the failure's own
// sentence (`loggable`), never a secret, a key, a passphrase or an address.
Q_DECLARE_LOGGING_CATEGORY(lcShell)

}  // namespace kesto
