/*
 * Resolves the core's two functions by name on first use and hands every later caller the same
 * result, even when the library couldn't be opened.
 */
#include "services/core_client/core_library.h"

#include <dlfcn.h>

#include "services/core_client/core_log.h"

namespace kesto {
namespace {

CoreFunctions functionsIn(void* scope) {
    CoreFunctions found;
    found.call = reinterpret_cast<char* (*)(const char*)>(dlsym(scope, "dwc_call"));
    found.free = reinterpret_cast<void (*)(char*)>(dlsym(scope, "dwc_free"));
    // Half a pair counts as none, so a caller that finds `call` set can rely on `free` as well.
    if (!found.call || !found.free) return {};
    return found;
}

CoreFunctions openCore() {
    if (const CoreFunctions held = functionsIn(RTLD_DEFAULT); held.call) return held;
    void* library = dlopen("libdwc.so", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        qCDebug(lcCore) << "The wallet core's library can't be opened:" << dlerror();
        return {};
    }
    return functionsIn(library);
}

}  // namespace

const CoreFunctions& coreFunctions() {
    static const CoreFunctions functions = openCore();
    return functions;
}

}  // namespace kesto
