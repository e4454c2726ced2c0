#include "services/openssl_library.h"

#include <dlfcn.h>

#include <QString>

#include "services/user_error.h"

namespace kesto {
namespace {

struct Opening {
    OpenSsl calls;
    // Empty once every call is resolved.
    QString failure;
};

Opening openLibrary() {
    Opening opening;
    const QString needed = QStringLiteral("This program needs OpenSSL 3's libcrypto");
    // Local: its symbols stay out of the lookups of the program's other libraries. The TLS
    // library and the wallet core load this same copy.
    void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        opening.failure = needed + QStringLiteral(", and none is installed.");
        return opening;
    }
    bool resolved = true;
#define KESTO_OPENSSL_RESOLVE(name)                                                  \
    opening.calls.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    resolved = resolved && opening.calls.name;
    KESTO_OPENSSL_CALLS(KESTO_OPENSSL_RESOLVE)
#undef KESTO_OPENSSL_RESOLVE
    if (!resolved) {
        opening.failure = needed + QStringLiteral(", and the one installed lacks a call it makes.");
    }
    return opening;
}

}  // namespace

const OpenSsl& openSsl() {
    static const Opening opening = openLibrary();
    if (!opening.failure.isEmpty()) throw UserError(opening.failure);
    return opening.calls;
}

}  // namespace kesto
