#include "common/crypto/secp256k1_context.h"

#include <cstdlib>

#include "common/crypto/random.h"
#include "common/secret/secret_array.h"

namespace kesto {
namespace {

secp256k1_context* make_context() {
    secp256k1_context* context = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    if (context == nullptr) std::abort();
    // Blinding makes signing timings independent of the key even if the library's own
    // constant-time care were to fall short.
    SecretArray<32> seed;
    if (!fill_random(seed.span())) std::abort();
    if (secp256k1_context_randomize(context, seed.data()) != 1) std::abort();
    return context;
}

}  // namespace

const secp256k1_context* secp256k1_ctx() {
    static secp256k1_context* const context = make_context();
    return context;
}

}  // namespace kesto
