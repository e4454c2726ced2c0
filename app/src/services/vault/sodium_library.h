#pragma once

#include <sodium.h>

namespace kesto {

// libsodium's calls the vault makes, resolved from the library opened at run time: linked, it
// was loaded and bound before the window could show, though only a passphrase needs it.
struct Sodium {
    decltype(&::crypto_pwhash) crypto_pwhash = nullptr;
    decltype(&::sodium_stackzero) sodium_stackzero = nullptr;
};

// libsodium, opened and initialised on the calling thread by the first call; a second thread
// that asks meanwhile waits for the first. Null when it isn't installed, lacks a call or can't
// start; the calls stay valid for the life of the process.
const Sodium* sodium();

}  // namespace kesto
