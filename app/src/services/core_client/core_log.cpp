/*
 * Defines the client's logging category, which lets only warnings and worse through by default.
 */
#include "services/core_client/core_log.h"

namespace kesto {

Q_LOGGING_CATEGORY(lcCore, "kesto.core", QtWarningMsg)

}  // namespace kesto
