#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

#include "support/https_test_server.h"
#include "support/model_test.h"

// What the application's tests script most: a 200 with a JSON body, and the paths of the own
// address's views.
namespace kesto::test {

inline const std::string kestoView = "/api/address/" + ownAddress.toStdString();
inline const std::string litecoinView = "/api/ltc/address/" + ownAddress.toStdString();

// A 200 with `body`, sent after `delay`.
inline ScriptedAnswer ok(const nlohmann::json& body, std::chrono::milliseconds delay = {}) {
    ScriptedAnswer answer = ScriptedAnswer::json(200, body.dump());
    answer.delay = delay;
    return answer;
}

}  // namespace kesto::test
