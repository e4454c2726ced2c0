/*
 * Passes events from publishers to waiting listeners through a bounded queue; each listener holds
 * its own position, counted in events published, and wait moves it past the lines it returns.
 */
#include "events.h"

namespace localbridge {

void EventHub::publish(const nlohmann::json& event) {
    {
        std::lock_guard lock(mutex_);
        lines_.push_back("data: " + event.dump() + "\n\n");
        if (lines_.size() > kept) lines_.pop_front();
        ++published_;
    }
    changed_.notify_all();
}

std::uint64_t EventHub::position() const {
    std::lock_guard lock(mutex_);
    return published_;
}

// An empty result means that the time ran out or the hub was closed; closed() tells which.
std::vector<std::string> EventHub::wait(std::uint64_t& position,
                                        std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return closed_ || published_ > position; });
    std::vector<std::string> lines;
    if (closed_) return lines;
    // A listener that fell more than `kept` lines behind skips what was dropped.
    const std::uint64_t first = published_ - lines_.size();
    if (position < first) position = first;
    for (; position < published_; ++position) lines.push_back(lines_[position - first]);
    return lines;
}

void EventHub::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool EventHub::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace localbridge
