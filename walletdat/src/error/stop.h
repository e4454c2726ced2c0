#pragma once

#include <atomic>

namespace walletdat {

// A caller's wish that a long read, unlock or derivation end early, set from any thread.
// The work looks at it between rounds, keys, descriptors and pages and then answers
// Cancelled.  A default token never asks.
class StopToken {
  public:
    StopToken() = default;
    explicit StopToken(const std::atomic<bool>& flag) noexcept : flag_(&flag) {}

    bool stop_requested() const noexcept {
        return flag_ != nullptr && flag_->load(std::memory_order_relaxed);
    }

  private:
    const std::atomic<bool>* flag_ = nullptr;
};

}  // namespace walletdat
