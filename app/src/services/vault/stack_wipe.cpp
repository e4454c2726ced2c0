/*
 * Zeroes a fixed depth of stack through libsodium and never throws.
 */
#include "services/vault/stack_wipe.h"

#include <sodium.h>

namespace kesto {

void wipeStackBelow() noexcept {
    sodium_stackzero(wipedStackBytes);
}

}  // namespace kesto
