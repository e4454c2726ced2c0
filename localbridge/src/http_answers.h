#pragma once

#include <httplib.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace localbridge {

// A handler that answers JSON: what `answer` gives, with status 200; a Refusal becomes its
// status and {"error": text}; any other failure 500, or 503 when a node doesn't answer.
httplib::Server::Handler json_handler(
    std::function<nlohmann::json(const httplib::Request&)> answer);

// The request's body as a JSON object; Refusal 400 for anything else.
nlohmann::json body_object(const httplib::Request& request);
// A text field of a body object; Refusal 400 when it is missing or not a text.
std::string text_field(const nlohmann::json& body, const std::string& key);

// Answers with a status and {"error": text}.
void answer_error(httplib::Response& response, int status, const std::string& error);

}  // namespace localbridge
