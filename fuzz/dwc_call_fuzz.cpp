#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/encoding/utf8.h"
#include "dwc.h"
#include "ffi/decode_request.h"
#include "ffi/json_reader.h"

namespace {

// Whether the request would open a file on this machine: the fuzzer's paths could name a
// device or a pipe that never ends, so such requests are decoded but not answered.
bool opens_a_file(std::string_view text) {
    if (!kesto::is_utf8(text)) return false;
    dwc::JsonReader reader(text, dwc::request_nesting_budget);
    auto request = dwc::decode_request(reader);
    return request && (std::holds_alternative<dwc::requests::InspectWalletDat>(*request) ||
                       std::holds_alternative<dwc::requests::OpenWalletDat>(*request));
}

}  // namespace

// Whatever the bytes, dwc_call answers one JSON object of exactly its length, which reads
// back whole, and dwc_free takes it back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    if (opens_a_file(request.c_str())) return 0;
    char* answer = dwc_call(request.c_str());
    if (answer == nullptr) std::abort();
    const std::string_view text(answer);
    if (text.empty() || text.front() != '{' || !kesto::is_utf8(text)) std::abort();
    dwc::JsonReader reader(text, dwc::request_nesting_budget);
    auto value = reader.read_value();
    if (!value || value->type() != dwc::JsonValue::Type::Object || !reader.expect_end())
        std::abort();
    dwc_free(answer);
    return 0;
}
