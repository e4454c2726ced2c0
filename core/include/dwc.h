/* The wallet core's C interface: one JSON request in, one JSON answer out. */
#ifndef DWC_H
#define DWC_H

#ifdef __cplusplus
extern "C" {
#endif

#define DWC_EXPORT __attribute__((visibility("default")))

/* Answers one request.
 *
 * Returns: a new NUL-terminated UTF-8 JSON object, never NULL; either the request kind's
 *          answer or {"error": text} (with "code" for wallet-file failures).  The caller owns
 *          it and must release it with dwc_free.
 * In:      request: a NUL-terminated UTF-8 JSON request naming its kind in "op"; may be NULL.
 *
 * Runs synchronously on the caller's thread; any number of threads may call at once.
 */
DWC_EXPORT char* dwc_call(const char* request);

/* Zeroes and releases an answer of dwc_call.
 *
 * In:      answer: a text returned by dwc_call and not yet freed, or NULL (then nothing happens).
 */
DWC_EXPORT void dwc_free(char* answer);

#ifdef __cplusplus
}
#endif

#endif /* DWC_H */
