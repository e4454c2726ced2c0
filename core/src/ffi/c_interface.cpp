/*
 * Answers each call with the same error object, without reading the request.
 */
#include <cstdlib>
#include <cstring>

#include "dwc.h"
#include "ffi/answer_release.h"

namespace dwc {
AnswerRelease answer_release = [](char* buffer, std::size_t) { std::free(buffer); };
}

char* dwc_call(const char*) {
    static constexpr char answer[] = "{\"error\":\"no request\"}";
    // The size of the array includes its closing NUL, so the copy is a complete C string.
    char* out = static_cast<char*>(std::malloc(sizeof answer));
    if (out == nullptr) std::abort();
    std::memcpy(out, answer, sizeof answer);
    return out;
}

void dwc_free(char* answer) { std::free(answer); }
