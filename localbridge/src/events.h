#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace localbridge {

// The event lines that "api/events" sends: one per block or transaction that lands on either
// chain.  Every listener reads all lines published after it started listening.
class EventHub {
  public:
    // Sends `data: <event as compact JSON>` to every listener.
    void publish(const nlohmann::json& event);

    // The number of lines published so far: where a new listener starts.
    std::uint64_t position() const;

    // The lines published after `position` (which moves past them), waiting up to `timeout`
    // for the first one; nothing after the timeout, or once the hub is closed.
    std::vector<std::string> wait(std::uint64_t& position, std::chrono::milliseconds timeout);

    // Wakes every listener for good: the server is stopping.
    void close();
    bool closed() const;

  private:
    static constexpr std::size_t kept = 1000;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> lines_;
    std::uint64_t published_ = 0;
    bool closed_ = false;
};

}  // namespace localbridge
