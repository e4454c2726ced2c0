/* A libcurl.so.4 as an old build on GnuTLS answers: every call the transport resolves is
   there, but curl_version_info names a version before the program's and another TLS library.
   None of the calls does anything; the transport must refuse the library before calling one. */
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <openssl/ssl.h>

/* The version stands here twice and both must agree: 0x074a00 holds one byte each for 7, 74 (0x4a)
   and 0. The test of the refusal expects the two texts word for word in its message. */
static curl_version_info_data info = {
    .age = CURLVERSION_NOW,
    .version = "7.74.0",
    .version_num = 0x074a00,
    .ssl_version = "GnuTLS/3.7.1",
};

/* Gives the same static record whatever version of the struct is asked for; the caller doesn't own
   it. */
curl_version_info_data* curl_version_info(CURLversion asked) {
    (void)asked;
    return &info;
}

/* Fails, as do the calls below that return a code, so a use of this library by mistake can't pass
   for success. */
CURLcode curl_global_init(long flags) {
    (void)flags;
    return CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    return NULL;
}

void curl_easy_cleanup(CURL* easy) {
    (void)easy;
}

/* Defined as a plain function with variable arguments, which needs the define above: curl.h can
   otherwise turn this name into a type-checking macro. */
CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
    (void)easy;
    (void)option;
    return CURLE_FAILED_INIT;
}

CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info_wanted, ...) {
    (void)easy;
    (void)info_wanted;
    return CURLE_FAILED_INIT;
}

CURLcode curl_easy_pause(CURL* easy, int bitmask) {
    (void)easy;
    (void)bitmask;
    return CURLE_FAILED_INIT;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    (void)list;
    (void)text;
    return NULL;
}

void curl_slist_free_all(struct curl_slist* list) {
    (void)list;
}

CURLM* curl_multi_init(void) {
    return NULL;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    (void)multi;
    return CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
    (void)multi;
    (void)option;
    return CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
    (void)multi;
    (void)easy;
    return CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
    (void)multi;
    (void)easy;
    return CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_assign(CURLM* multi, curl_socket_t socket, void* data) {
    (void)multi;
    (void)socket;
    (void)data;
    return CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_socket_action(CURLM* multi, curl_socket_t socket, int events, int* running) {
    (void)multi;
    (void)socket;
    (void)events;
    (void)running;
    return CURLM_BAD_HANDLE;
}

/* Leaves the count behind "left" unwritten; NULL means there is no message. */
CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    (void)multi;
    (void)left;
    return NULL;
}

/* Belongs to OpenSSL, not libcurl, yet is among the calls the transport resolves. It takes no
   reference to the store. */
void SSL_CTX_set1_cert_store(SSL_CTX* context, X509_STORE* store) {
    (void)context;
    (void)store;
}
