#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "session/fake_clock.h"
#include "session/session.h"
#include "session/store.h"

namespace dwc::session {
namespace {

using std::chrono::seconds;
using testing::FakeClock;

// The expiry thread never ends, so what it uses lives as long as the process.
struct Reaped {
    FakeClock clock;
    SessionStore store{clock, launch_reaper_thread};
};

void insert_at(Reaped& r, seconds at, std::string id) {
    r.clock.set(at);
    Session s;
    s.id = std::move(id);
    s.last_use = r.clock.now();
    r.store.lock().insert(std::move(s));
}

// Whether the session is still held, looked at without letting the look itself purge: at
// instant 0 nothing counts as expired.
std::size_t threads_named(const std::string& name) {
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) ++count;
    }
    return count;
}

bool held_without_purging(Reaped& r, std::string_view id) {
    r.clock.set(seconds(0));
    return r.store.lock().find(id) != nullptr;
}

TEST(SessionReaper, OneTickAlonePurgesIdleSessions) {
    auto* r = new Reaped;
    insert_at(*r, seconds(0), "idle");
    insert_at(*r, seconds(0), "also idle");
    r->store.start_reaper();
    r->clock.wait_for_sleeps(1);
    EXPECT_EQ(r->clock.last_sleep(), seconds(30));
    ASSERT_TRUE(held_without_purging(*r, "idle"));

    r->clock.set(seconds(600));
    r->clock.end_one_sleep();
    r->clock.wait_for_sleeps(2);  // the tick is done and the thread sleeps again
    EXPECT_FALSE(held_without_purging(*r, "idle"));
    EXPECT_FALSE(held_without_purging(*r, "also idle"));
}

TEST(SessionReaper, TickKeepsSessionsYoungerThanTheLimit) {
    auto* r = new Reaped;
    insert_at(*r, seconds(100), "young");
    r->store.start_reaper();
    r->clock.wait_for_sleeps(1);
    r->clock.set(seconds(699));
    r->clock.end_one_sleep();
    r->clock.wait_for_sleeps(2);
    r->clock.set(seconds(100));
    EXPECT_NE(r->store.lock().find("young"), nullptr);
}

TEST(SessionReaper, RealThreadIsNamedAndStartedOnce) {
    auto* r = new Reaped;
    const std::size_t before = threads_named("walletdat-sess");
    r->store.start_reaper();
    r->store.start_reaper();
    EXPECT_EQ(threads_named("walletdat-sess"), before + 1);
    r->clock.wait_for_sleeps(1);
    EXPECT_EQ(r->clock.sleeping_threads(), 1u);
    EXPECT_EQ(r->clock.last_sleep(), seconds(30));
}

}  // namespace
}  // namespace dwc::session
