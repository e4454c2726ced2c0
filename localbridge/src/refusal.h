#pragma once

#include <stdexcept>
#include <string>

namespace localbridge {

// A request the bridge turns down: the HTTP status and the "error" text of its answer.
class Refusal : public std::runtime_error {
  public:
    Refusal(int status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    int status() const noexcept { return status_; }

  private:
    int status_;
};

}  // namespace localbridge
