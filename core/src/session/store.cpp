/*
 * Keeps the open sessions in one vector behind a mutex and drops them when idle, when closed by
 * id, or to make room. The list is reached through a Locked, whose constructor takes the mutex,
 * reads the clock and purges idle sessions before the caller sees any. The reaper thread merely
 * takes and releases such a lock at intervals, so sessions expire even when no request comes.
 */
#include "session/store.h"

#include <pthread.h>

#include <array>

#include "common/crypto/random.h"
#include "common/encoding/hex.h"

namespace dwc::session {
namespace {

// Wipes the keys now rather than whenever the vector's storage happens to be reused.
void discard(Session& session) {
    session.keys.clear();
}

void* reaper_main(void* store) {
    // No return statement is needed, as run_reaper is [[noreturn]].
    static_cast<SessionStore*>(store)->run_reaper();
}

}  // namespace

SessionStore::SessionStore(SessionClock& clock, ReaperLauncher launcher)
    : clock_(&clock), launcher_(launcher) {}

// Members initialise in declared order, so the clock is read after the mutex is held and a long
// wait for it counts as idle time.
SessionStore::Locked::Locked(SessionStore& store)
    : lock_(store.mutex_), store_(&store), now_(store.clock_->now()) {
    const SessionClock::Instant now = now_;
    // With the limit of 600 seconds, a session last used at second 1000 stays at 1599 and goes at
    // 1600.
    auto expired = [now](const Session& s) {
        // A clock that reads earlier than the last use counts as no time passed.
        return now > s.last_use && now - s.last_use >= idle_limit;
    };
    for (Session& s : store.sessions_)
        if (expired(s)) discard(s);
    std::erase_if(store.sessions_, expired);
}

SessionStore::Locked SessionStore::lock() {
    return Locked(*this);
}

Session* SessionStore::Locked::find(std::string_view id) {
    for (Session& s : store_->sessions_)
        if (s.id == id) return &s;
    return nullptr;
}

bool SessionStore::Locked::close(std::string_view id) {
    auto& sessions = store_->sessions_;
    const std::size_t before = sessions.size();
    auto named = [&](const Session& s) { return s.id == id; };
    for (Session& s : sessions)
        if (named(s)) discard(s);
    std::erase_if(sessions, named);
    return sessions.size() < before;
}

void SessionStore::Locked::insert(Session session) {
    auto& sessions = store_->sessions_;
    if (sessions.size() >= max_sessions) {
        // The front is the oldest. With 4 sessions open, 4 - 4 + 1 = 1 is evicted, which leaves
        // room for the new one.
        const auto evicted = static_cast<std::ptrdiff_t>(sessions.size() - max_sessions + 1);
        for (auto it = sessions.begin(); it != sessions.begin() + evicted; ++it) discard(*it);
        sessions.erase(sessions.begin(), sessions.begin() + evicted);
    }
    sessions.push_back(std::move(session));
}

void SessionStore::start_reaper() {
    std::call_once(reaper_started_, [this] { launcher_(*this); });
}

void SessionStore::run_reaper() {
    for (;;) {
        // The sleep runs without the lock; the temporary below holds it only for the purge.
        clock_->sleep(reaper_interval);
        (void)lock();
    }
}

void launch_reaper_thread(SessionStore& store) {
    pthread_t thread;
    // Without the thread, idle sessions still go at the next lock().
    if (pthread_create(&thread, nullptr, reaper_main, &store) != 0) return;
    // Linux allows 15 bytes of name; an unnamed thread works just as well.
    (void)pthread_setname_np(thread, "walletdat-sess");
    pthread_detach(thread);
}

SessionStore& session_store() {
    static SessionStore* const store = new SessionStore(boot_clock(), launch_reaper_thread);
    return *store;
}

std::optional<std::string> new_session_id() {
    std::array<std::uint8_t, 16> bytes{};
    if (!kesto::fill_random(bytes)) return std::nullopt;
    return kesto::hex_encode(bytes);
}

}  // namespace dwc::session
