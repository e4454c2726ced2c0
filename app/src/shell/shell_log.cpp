/*
 * Defines the shell's category, whose QtWarningMsg threshold silences info messages as well as
 * debug ones.
 */
#include "shell/shell_log.h"

namespace kesto {

Q_LOGGING_CATEGORY(lcShell, "kesto.shell", QtWarningMsg)

}  // namespace kesto
