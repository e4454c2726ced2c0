#include "services/vault/sodium_library.h"

#include <dlfcn.h>

namespace kesto {
namespace {

// The calls in `scope`, libsodium started; null when one is missing or it can't start.
const Sodium* resolveIn(void* scope) {
    static Sodium calls;
    const auto start = reinterpret_cast<decltype(&::sodium_init)>(dlsym(scope, "sodium_init"));
    calls.crypto_pwhash =
        reinterpret_cast<decltype(&::crypto_pwhash)>(dlsym(scope, "crypto_pwhash"));
    calls.sodium_stackzero =
        reinterpret_cast<decltype(&::sodium_stackzero)>(dlsym(scope, "sodium_stackzero"));
    if (!start || !calls.crypto_pwhash || !calls.sodium_stackzero || start() < 0) return nullptr;
    return &calls;
}

const Sodium* openSodium() {
    // The process's own calls first: a test program links libsodium, and may stand in front of
    // one of its calls.
    if (dlsym(RTLD_DEFAULT, "crypto_pwhash")) return resolveIn(RTLD_DEFAULT);
    // Local: its symbols stay out of the lookups of the program's other libraries.
    void* library = dlopen("libsodium.so.23", RTLD_NOW | RTLD_LOCAL);
    return library ? resolveIn(library) : nullptr;
}

}  // namespace

const Sodium* sodium() {
    static const Sodium* const opened = openSodium();
    return opened;
}

}  // namespace kesto
