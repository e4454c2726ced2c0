#pragma once

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <QString>

namespace kesto {

// libcurl's calls that the transport and its trust make, resolved from the library opened at
// run time: linked into the program, libcurl and what it loads (its TLS, Kerberos, LDAP, SSH
// and RTMP libraries, GnuTLS among them) were a third of the libraries loaded and relocated
// before the window could show. It is opened the first time a request needs it, on the
// network's worker (tls_trust.h), after the window is up. Nothing else calls libcurl.
struct CurlLibrary {
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_pause) easyPause;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
    decltype(&curl_multi_init) multiInit;
    decltype(&curl_multi_cleanup) multiCleanup;
    decltype(&curl_multi_setopt) multiSetopt;
    decltype(&curl_multi_add_handle) multiAddHandle;
    decltype(&curl_multi_remove_handle) multiRemoveHandle;
    decltype(&curl_multi_assign) multiAssign;
    decltype(&curl_multi_socket_action) multiSocketAction;
    decltype(&curl_multi_info_read) multiInfoRead;
    // OpenSSL's, from the TLS library this libcurl is built on: it hands each connection the
    // program's one store of authorities.
    decltype(&SSL_CTX_set1_cert_store) sslCtxSet1CertStore;
};

// libcurl opened and initialised, or why it can't be used.
struct CurlOpening {
    // Present once opened; the calls stay valid for the life of the process.
    const CurlLibrary* library = nullptr;
    // The sentence a request fails with when it isn't.
    QString failure;
};

// Opens libcurl the first time it is asked for, on the calling thread; a second thread that
// asks meanwhile waits for the first. It is refused when it can't be opened, is older than the
// libcurl the program was built with, or isn't built on OpenSSL.
const CurlOpening& openCurl();

}  // namespace kesto
