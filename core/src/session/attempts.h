#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "error/stop.h"

namespace dwc::session {

// The tries of inspect and open that a caller named, so that another thread can cancel
// one while it runs.  A cancel that comes before its try begins still counts: the last
// `remembered` cancelled ids are kept.
class Attempts {
  public:
    static constexpr std::size_t remembered = 64;

    // One running try; it leaves the registry when dropped.
    class Try {
      public:
        Try(const Try&) = delete;
        Try& operator=(const Try&) = delete;
        Try(Try&&) noexcept = default;
        ~Try();

        walletdat::StopToken token() const noexcept { return walletdat::StopToken(*flag_); }

      private:
        friend class Attempts;
        Try(Attempts* owner, std::optional<std::string> id, std::shared_ptr<std::atomic<bool>> flag)
            : owner_(owner), id_(std::move(id)), flag_(std::move(flag)) {}

        Attempts* owner_;
        std::optional<std::string> id_;
        std::shared_ptr<std::atomic<bool>> flag_;
    };

    // Registers a try under `id`; a try without one can't be cancelled.
    Try begin(const std::optional<std::string>& id);
    // Stops the tries running under `id` at their next check, and any that begins later.
    void cancel(std::string_view id);

  private:
    void finish(const std::string& id, const std::shared_ptr<std::atomic<bool>>& flag);
    bool was_cancelled(std::string_view id) const;

    mutable std::mutex mutex_;
    std::multimap<std::string, std::shared_ptr<std::atomic<bool>>, std::less<>> running_;
    std::deque<std::string> cancelled_;
};

// The process's one registry, which the C interface's requests use.
Attempts& attempts();

}  // namespace dwc::session
