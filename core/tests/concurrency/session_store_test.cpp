/*
 * Drives one SessionStore from several threads to check that its expiry thread is launched once
 * and that the session cap holds. Two tests pass count_launch and read the store after joining
 * their threads. The last one starts a real expiry thread and steps it through the fake clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "session/expiry_launchers.h"
#include "session/fake_clock.h"
#include "session/session.h"
#include "session/store.h"

namespace dwc::session {
namespace {

using std::chrono::seconds;
using testing::count_launch;
using testing::FakeClock;
using testing::launches;

TEST(SessionStoreConcurrency, ConcurrentFirstStartsLaunchOnce) {
    FakeClock clock;
    SessionStore store(clock, count_launch);
    // The counter is shared between tests, so it is cleared before a thread can launch.
    launches = 0;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            store.start_reaper();
        });
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(launches.load(), 1);
}

// No expiry thread is started here, so the 1600 inserts are held to the cap by the store alone.
TEST(SessionStoreConcurrency, OpensUsesAndClosesMeetOnlyUnderTheLock) {
    FakeClock clock;
    SessionStore store(clock, count_launch);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&store, &clock, t] {
            for (int i = 0; i < 200; ++i) {
                Session s;
                // The thread number keeps ids distinct, such as "3:17". At i = 0 the close below
                // names "3:-1", which was not inserted.
                s.id = std::to_string(t) + ":" + std::to_string(i);
                s.keys.resize(3);
                s.last_use = clock.now();
                store.lock().insert(std::move(s));
                (void)session_versions(store, std::to_string(t) + ":" + std::to_string(i));
                (void)close(store, std::to_string(t) + ":" + std::to_string(i - 1));
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_LE(store.lock().size(), SessionStore::max_sessions);
}

TEST(SessionStoreConcurrency, ExpiryThreadRacesWithRequests) {
    auto* clock = new FakeClock;  // the expiry thread outlives the test
    auto* store = new SessionStore(*clock, launch_reaper_thread);
    store->start_reaper();
    std::thread user([&] {
        for (int i = 0; i < 200; ++i) {
            Session s;
            s.id = std::to_string(i);
            s.last_use = clock->now();
            store->lock().insert(std::move(s));
            (void)session_versions(*store, std::to_string(i));
        }
    });
    for (int tick = 0; tick < 20; ++tick) {
        // The time moves before the sleep ends, so the woken thread sees the new time.
        clock->set(seconds(600 * tick));
        clock->end_one_sleep();
    }
    user.join();
    // Twenty sleeps were ended, so a 21st shows the thread has gone round again after the last
    // one.
    clock->wait_for_sleeps(21);
    EXPECT_LE(store->lock().size(), SessionStore::max_sessions);
}

}  // namespace
}  // namespace dwc::session
