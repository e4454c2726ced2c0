/*
 * Defines the components' logging category, with levels below warning off by default.
 */
#include "components/awaited_action.h"

#include <QLoggingCategory>

namespace kesto {

Q_LOGGING_CATEGORY(lcComponents, "kesto.components", QtWarningMsg)

}  // namespace kesto
