/*
 * Lets one thread cancel work that another has begun under an id. Each try shares an atomic flag
 * with the registry: cancel sets it, and the try's token reads it without the lock. The mutex
 * guards the running map and the list of cancelled ids.
 */
#include "session/attempts.h"

#include <algorithm>
#include <utility>

namespace dwc::session {

Attempts::Try::~Try() {
    // A moved-from Try has lost its flag, so only the final holder unregisters.
    if (owner_ != nullptr && id_ && flag_) owner_->finish(*id_, flag_);
}

Attempts::Try Attempts::begin(const std::optional<std::string>& id) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    if (!id) return Try(this, std::nullopt, std::move(flag));
    std::lock_guard lock(mutex_);
    // Looking up and registering under one lock leaves no gap in which a cancel could miss this
    // try.
    if (was_cancelled(*id)) flag->store(true);
    running_.emplace(*id, flag);
    return Try(this, id, std::move(flag));
}

void Attempts::cancel(std::string_view id) {
    std::lock_guard lock(mutex_);
    auto [first, last] = running_.equal_range(id);
    for (auto it = first; it != last; ++it) it->second->store(true);
    // A repeated cancel takes no second place, so only a 65th distinct id pushes out the oldest.
    if (was_cancelled(id)) return;
    if (cancelled_.size() == remembered) cancelled_.pop_front();
    cancelled_.emplace_back(id);
}

void Attempts::finish(const std::string& id, const std::shared_ptr<std::atomic<bool>>& flag) {
    std::lock_guard lock(mutex_);
    auto [first, last] = running_.equal_range(id);
    for (auto it = first; it != last; ++it) {
        // Several tries may share an id; the flag's address tells which one ended.
        if (it->second == flag) {
            running_.erase(it);
            return;
        }
    }
}

bool Attempts::was_cancelled(std::string_view id) const {
    return std::find(cancelled_.begin(), cancelled_.end(), id) != cancelled_.end();
}

Attempts& attempts() {
    static Attempts registry;
    return registry;
}

}  // namespace dwc::session
