#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/secret/secret_array.h"
#include "common/secret/secure_bytes.h"
#include "lib/versions.h"
#include "session/clock.h"
#include "sweep/sweep_key.h"

namespace dwc::session {

// One key of an open wallet file; it owns exactly one address, that of its secret in `kind`.
struct SessionKey {
    bool compressed = false;
    kesto::SecretArray<32> secret;  // zeroed when the entry goes away
    AddressKind kind = AddressKind::P2pkh;
};

// A session's key table, on the secret heap: it may hold every key of a wallet file for as long
// as the session stays open, and must reach neither swap nor a core dump.
using SessionKeys = kesto::SecretVector<SessionKey>;

// One open wallet file.
struct Session {
    std::string id;    // 32 lower-case hex digits
    SessionKeys keys;  // a keyRef is an index into this table
    Versions versions;
    SessionClock::Instant last_use{};
};

// The open sessions of the process, oldest first, behind one lock.
class SessionStore {
  public:
    static constexpr std::size_t max_sessions = 4;
    static constexpr std::chrono::seconds idle_limit{600};
    static constexpr std::chrono::seconds reaper_interval{30};

    // Starts the expiry thread for a store; returns quietly when no thread can be made.
    using ReaperLauncher = void (*)(SessionStore&);

    // In: clock: the time sessions age by and the expiry thread sleeps on; must outlive the
    //         store.  launcher: how start_reaper makes the expiry thread.
    explicit SessionStore(SessionClock& clock, ReaperLauncher launcher);
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    // The list with the store's lock held, released when this goes away.
    class Locked {
      public:
        // Returns: the session whose id equals `id` byte for byte, or null.
        Session* find(std::string_view id);
        // Removes and wipes every session with this id.  Returns: whether one was removed.
        bool close(std::string_view id);
        // Evicts (and wipes) the oldest sessions until there is room, then appends `session`.
        void insert(Session session);
        std::size_t size() const { return store_->sessions_.size(); }
        // Returns: the instant read when the lock was taken.
        SessionClock::Instant now() const { return now_; }

      private:
        friend class SessionStore;
        explicit Locked(SessionStore& store);

        std::unique_lock<std::mutex> lock_;
        SessionStore* store_;
        SessionClock::Instant now_;
    };

    // Takes the lock and removes (and wipes) every session unused for idle_limit or more.
    // Returns: the store, locked.
    Locked lock();

    // Starts the expiry thread the first time any thread calls it; later and concurrent calls
    // do nothing, also when the first could make no thread.
    void start_reaper();

    // The expiry thread's body: every reaper_interval, one purge.  Never returns.
    [[noreturn]] void run_reaper();

    SessionClock& clock() { return *clock_; }

  private:
    std::mutex mutex_;
    std::vector<Session> sessions_;
    SessionClock* clock_;
    ReaperLauncher launcher_;
    std::once_flag reaper_started_;
};

// Makes a detached thread named "walletdat-sess" that runs store.run_reaper(); a failure to
// make or name it is ignored.
void launch_reaper_thread(SessionStore& store);

// Returns: the process's one store, on the boot clock with the real expiry thread; created on
// first use and never destroyed, so the detached thread cannot outlive it.
SessionStore& session_store();

// Returns: 32 lower-case hex digits of 16 bytes from the operating system's random source, or
// nothing when the source cannot be read.
std::optional<std::string> new_session_id();

}  // namespace dwc::session
