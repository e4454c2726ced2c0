/*
 * Wraps a function from request to JSON as an HTTP handler in which errors travel as exceptions:
 * the body helpers throw Refusal, and the wrapper turns it into the answer.
 */
#include "http_answers.h"

#include "refusal.h"
#include "rpc_client.h"

namespace localbridge {

void answer_error(httplib::Response& response, int status, const std::string& error) {
    response.status = status;
    response.set_content(nlohmann::json{{"error", error}}.dump(), "application/json");
}

httplib::Server::Handler json_handler(
    std::function<nlohmann::json(const httplib::Request&)> answer) {
    return
        [answer = std::move(answer)](const httplib::Request& request, httplib::Response& response) {
            try {
                // dump() runs inside the try as well, so a value that can't be written, such as a
                // string with invalid UTF-8, ends in the 500 clause.
                response.set_content(answer(request).dump(), "application/json");
            } catch (const Refusal& refusal) {
                answer_error(response, refusal.status(), refusal.what());
            } catch (const RpcUnreachable& error) {
                answer_error(response, 503, error.what());
            } catch (const std::exception& error) {
                answer_error(response, 500, error.what());
            }
        };
}

nlohmann::json body_object(const httplib::Request& request) {
    // With exceptions off, malformed text parses to a discarded value, which is no object, so it
    // gets the same 400 as a valid array like [1].
    auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) throw Refusal(400, "the body must be a JSON object");
    return body;
}

std::string text_field(const nlohmann::json& body, const std::string& key) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string())
        throw Refusal(400, "\"" + key + "\" must be a text");
    return found->get<std::string>();
}

}  // namespace localbridge
