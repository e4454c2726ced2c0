/*
 * Defines the bridge's logging category, with debug and info messages off by default.
 */
#include "services/bridge/bridge_log.h"

namespace kesto {

Q_LOGGING_CATEGORY(lcBridge, "kesto.bridge", QtWarningMsg)

}  // namespace kesto
