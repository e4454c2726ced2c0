#pragma once

#include <nlohmann/json.hpp>

#include <memory>

#include "dwc.h"

// One request to the wallet core through its C interface, and its answer parsed; the answer's
// text is freed (and wiped) by the core.
inline nlohmann::json call_core(const nlohmann::json& request) {
    const std::unique_ptr<char, void (*)(char*)> answer(dwc_call(request.dump().c_str()), dwc_free);
    return nlohmann::json::parse(answer.get());
}
