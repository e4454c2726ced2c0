#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "common/encoding/utf8.h"
#include "common/secret/wipe.h"
#include "dwc.h"
#include "ffi/answer.h"
#include "ffi/answer_release.h"
#include "ffi/decode_request.h"
#include "ffi/handle_request.h"
#include "ffi/json_reader.h"
#include "ffi/messages.h"

namespace dwc {

AnswerRelease answer_release = [](char* buffer, std::size_t) { std::free(buffer); };

namespace {

// The request is decoded, handled and released (its secrets wiped) inside this function, so
// nothing of it outlives the call.
Answer answer_request(const char* request) {
    if (request == nullptr) return error_answer(ffi::message::no_request);
    const std::string_view text(request);
    if (!kesto::is_utf8(text)) return error_answer(ffi::message::request_not_utf8);
    JsonReader reader(text, request_nesting_budget);
    auto decoded = decode_request(reader);
    if (!decoded) return error_answer(ffi::message::bad_request(decoded.error()));
    if (auto end = reader.expect_end(); !end)
        return error_answer(ffi::message::bad_request(end.error()));
    auto handled = handle_request(std::move(*decoded));
    if (!handled) return error_answer(handled.error());
    return std::move(*handled);
}

}  // namespace
}  // namespace dwc

namespace {

// Answered when not even a short copy can be allocated; dwc_free leaves it alone.
char last_resort_answer[] = R"({"error":"the wallet core ran out of memory"})";

// A short constant answer copied into a buffer of the caller's.
char* fallback_answer(std::string_view answer) {
    char* buffer = static_cast<char*>(std::malloc(answer.size() + 1));
    if (buffer == nullptr) return last_resort_answer;
    std::memcpy(buffer, answer.data(), answer.size());
    buffer[answer.size()] = '\0';
    return buffer;
}

}  // namespace

char* dwc_call(const char* request) {
    // Nothing may unwind into the caller, and no input may stop the process: a request that
    // exhausts the memory is answered with an error, its partial work released (and wiped).
    try {
        return dwc::answer_to_cstring(dwc::answer_request(request));
    } catch (const std::bad_alloc&) {
        return fallback_answer(R"({"error":"the wallet core ran out of memory"})");
    } catch (...) {
        return fallback_answer(R"({"error":"the request could not be answered"})");
    }
}

void dwc_free(char* answer) {
    if (answer == nullptr || answer == last_resort_answer) return;
    const std::size_t size = std::strlen(answer) + 1;
    kesto::wipe(answer, size);
    dwc::answer_release(answer, size);
}
