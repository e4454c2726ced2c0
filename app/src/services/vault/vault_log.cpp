/*
 * Defines the vault's log category, with warnings and above on by default.
 */
#include "services/vault/vault_log.h"

namespace kesto {

Q_LOGGING_CATEGORY(lcVault, "kesto.vault", QtWarningMsg)

}  // namespace kesto
