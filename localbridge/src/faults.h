#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace localbridge {

// Failures and delays that the test controls put in front of the bridge's own answers.
// Paths are written as the bridge's clients append them, without a leading "/"
// ("api/info", "explorer/api/v1/prices").
class Faults {
  public:
    struct Failure {
        int status = 500;
        std::string error;  // the answer's "error" text; none when empty
    };

    // The next `times` requests to the path fail so.
    void fail_next(const std::string& path, Failure failure, int times);
    // Answers to the path (every path when empty) wait this long first; zero ends it.
    void delay(const std::string& path, std::chrono::milliseconds delay);

    // Takes the failure due for a request to the path, if any.
    std::optional<Failure> take_failure(const std::string& path);
    std::chrono::milliseconds delay_for(const std::string& path) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::deque<Failure>> failures_;
    std::map<std::string, std::chrono::milliseconds> delays_;
};

}  // namespace localbridge
