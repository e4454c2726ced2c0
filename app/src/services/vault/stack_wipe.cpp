#include "services/vault/stack_wipe.h"

#include "services/vault/sodium_library.h"

namespace kesto {

void wipeStackBelow() noexcept {
    // Without libsodium no passphrase was stretched, and nothing it left is there to wipe.
    if (const Sodium* library = sodium()) library->sodium_stackzero(wipedStackBytes);
}

}  // namespace kesto
