/*
 * Keeps a queue of failures and a delay for each path, both behind one mutex, so that one thread
 * can set them while others answer requests.
 */
#include "faults.h"

namespace localbridge {

void Faults::fail_next(const std::string& path, Failure failure, int times) {
    std::lock_guard lock(mutex_);
    auto& queue = failures_[path];
    // Adds behind what is already queued: one 500 followed by two 503s is taken as 500, 503, 503.
    for (int i = 0; i < times; ++i) queue.push_back(failure);
}

void Faults::delay(const std::string& path, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    if (delay.count() <= 0)
        delays_.erase(path);
    else
        delays_[path] = delay;
}

std::optional<Faults::Failure> Faults::take_failure(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto found = failures_.find(path);
    if (found == failures_.end() || found->second.empty()) return std::nullopt;
    Failure failure = found->second.front();
    found->second.pop_front();
    if (found->second.empty()) failures_.erase(found);
    return failure;
}

std::chrono::milliseconds Faults::delay_for(const std::string& path) const {
    std::lock_guard lock(mutex_);
    if (const auto found = delays_.find(path); found != delays_.end()) return found->second;
    // A path's own delay replaces the general one instead of adding to it: 50 ms against 200 ms
    // waits 50 ms.
    if (const auto all = delays_.find(""); all != delays_.end()) return all->second;
    return std::chrono::milliseconds(0);
}

}  // namespace localbridge
