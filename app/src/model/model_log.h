#pragma once

#include <QLoggingCategory>

namespace kesto {

// The model's debug messages: which step failed where the model goes on without it. Off unless
// asked for (QT_LOGGING_RULES="kesto.model.debug=true"); a message names the step only, never
// a secret, a key, a passphrase or an address.
Q_DECLARE_LOGGING_CATEGORY(lcModel)

}  // namespace kesto
