/*
 * Opens sessions from 12 threads at once to check that the first open starts the expiry thread
 * exactly once. The threads share one store and fake clock but have a reader each. They wait for
 * one another before opening, and the totals are read after the joins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "session/expiry_launchers.h"
#include "session/fake_clock.h"
#include "session/fake_reader.h"
#include "session/open.h"
#include "session/session.h"

namespace dwc::session {
namespace {

using testing::count_launch;
using testing::FakeClock;
using testing::FakeReader;
using testing::launches;

TEST(SessionOpenConcurrency, ConcurrentFirstOpensStartOneExpiryThread) {
    FakeClock clock;
    SessionStore store(clock, count_launch);
    launches = 0;
    constexpr int opens = 12;
    std::vector<FakeReader> readers(opens);
    // Key bytes run from 1 to 12, so no two readers hold the same key.
    for (int i = 0; i < opens; ++i) readers[i].add_plain_key(static_cast<std::uint8_t>(i + 1));
    std::atomic<int> ready{0};
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < opens; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < opens) std::this_thread::yield();
            auto result = open(readers[i], store, "wallet.dat", std::nullopt, 50);
            if (result.ok()) ++opened;
            (void)session_versions(store, result->id);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(launches.load(), 1);
    EXPECT_EQ(opened.load(), opens);
    // The 12 opens must at least fill the store, so keep `opens` no lower than max_sessions.
    EXPECT_EQ(store.lock().size(), SessionStore::max_sessions);
}

}  // namespace
}  // namespace dwc::session
