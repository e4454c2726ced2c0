#pragma once

#include <secp256k1.h>

namespace kesto {

// The one secp256k1 context of the process: created and randomised on first use, then only
// read, so every thread may share it.
const secp256k1_context* secp256k1_ctx();

}  // namespace kesto
