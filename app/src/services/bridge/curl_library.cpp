/*
 * Opens the installed libcurl with dlopen and fills a table of typed function pointers from it.
 * The order matters: the calls are resolved first, then the version and TLS backend are judged,
 * and curl's global set-up runs last, only in a library that passed. A step that fails ends the
 * opening with a sentence, which HttpTransfer's constructor makes the failure of its request.
 */
#include "services/bridge/curl_library.h"

#include <dlfcn.h>

#include <cstring>

#include "services/bridge/bridge_log.h"

namespace kesto {
namespace {

// Resolves `name` from `library` or the libraries it loaded into `call`; false when it isn't
// there.
template <typename Call>
bool resolve(void* library, const char* name, Call& call) {
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}

// Nothing checks a name against its field: the pointer's type comes from the field alone, so a
// wrong pairing compiles and is called with the wrong signature.
bool resolveAll(void* library, CurlLibrary& calls) {
    return resolve(library, "curl_easy_init", calls.easyInit) &&
           resolve(library, "curl_easy_cleanup", calls.easyCleanup) &&
           resolve(library, "curl_easy_setopt", calls.easySetopt) &&
           resolve(library, "curl_easy_getinfo", calls.easyGetinfo) &&
           resolve(library, "curl_easy_pause", calls.easyPause) &&
           resolve(library, "curl_slist_append", calls.slistAppend) &&
           resolve(library, "curl_slist_free_all", calls.slistFreeAll) &&
           resolve(library, "curl_multi_init", calls.multiInit) &&
           resolve(library, "curl_multi_cleanup", calls.multiCleanup) &&
           resolve(library, "curl_multi_setopt", calls.multiSetopt) &&
           resolve(library, "curl_multi_add_handle", calls.multiAddHandle) &&
           resolve(library, "curl_multi_remove_handle", calls.multiRemoveHandle) &&
           resolve(library, "curl_multi_assign", calls.multiAssign) &&
           resolve(library, "curl_multi_socket_action", calls.multiSocketAction) &&
           resolve(library, "curl_multi_info_read", calls.multiInfoRead) &&
           resolve(library, "SSL_CTX_set1_cert_store", calls.sslCtxSet1CertStore);
}

CurlOpening openLibrary() {
    static CurlLibrary calls;
    const QString needed =
        QStringLiteral("this program needs libcurl " LIBCURL_VERSION " or later, built on OpenSSL");
    // Local: its symbols, and those of the libraries it loads, stay out of the lookups of the
    // program's own libraries.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW binds every function at once, so a library that can't be fully linked fails here
    // and not in the middle of a request.
    if (!library) {
        qCDebug(lcBridge) << "libcurl couldn't be opened:" << dlerror();
        return {nullptr, needed + QStringLiteral(", and none is installed")};
    }
    decltype(&curl_version_info) versionInfo = nullptr;
    decltype(&curl_global_init) globalInit = nullptr;
    if (!resolve(library, "curl_version_info", versionInfo) ||
        !resolve(library, "curl_global_init", globalInit) || !resolveAll(library, calls)) {
        // The chain stops at the first name that isn't found, so dlerror() describes that one.
        qCDebug(lcBridge) << "libcurl lacks a call:" << dlerror();
        return {nullptr, needed + QStringLiteral(", and the one installed lacks a call it makes")};
    }
    const curl_version_info_data* version = versionInfo(CURLVERSION_NOW);
    const char* tls = version->ssl_version ? version->ssl_version : "no TLS";
    // version_num packs major, minor and patch a byte each, so 8.5.0 (0x080500) compares above
    // 7.88.1 (0x075801). "no TLS" fails the prefix test just as "GnuTLS/" does.
    if (version->version_num < LIBCURL_VERSION_NUM || std::strncmp(tls, "OpenSSL/", 8) != 0) {
        return {nullptr,
                needed + QStringLiteral(", and the one installed is %1 with %2")
                             .arg(QLatin1StringView(version->version), QLatin1StringView(tls))};
    }
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return {nullptr, needed + QStringLiteral(", and the one installed couldn't start")};
    }
    return {&calls, {}};
}

}  // namespace

const CurlOpening& openCurl() {
    // A failure is kept too: a libcurl installed meanwhile is seen only after a restart.
    static const CurlOpening opening = openLibrary();
    return opening;
}

}  // namespace kesto
