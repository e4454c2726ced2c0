/*
 * Runs delayed calls in simulated time, from an unsorted list searched for the earliest.
 */
#include "manual_scheduler.h"

#include <algorithm>

void ManualScheduler::schedule(std::chrono::milliseconds delay, QObject& context,
                               std::function<void()> call) {
    entries_.push_back({now_ + delay, scheduled_++, &context, std::move(call)});
}

void ManualScheduler::advance(std::chrono::milliseconds step) {
    const std::chrono::milliseconds end = now_ + step;
    for (;;) {
        const auto next =
            std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
        if (next == entries_.end() || next->due > end) break;
        Entry entry = std::move(*next);
        // Removed before it runs, since the call may schedule more and move the entries.
        entries_.erase(next);
        // Set first, so a delay asked for inside the call counts from its due time.
        now_ = entry.due;
        // A destroyed context reads as null here, and its call is dropped.
        if (entry.context) entry.call();
    }
    now_ = end;
}
