/*
 * These tests pin down how long the store keeps a session and what makes it go: 600 idle seconds,
 * a fifth open, or a close. Sessions are inserted at chosen instants of a fake clock and then
 * looked up through session_versions(), which counts as a use and renews the session. A look is
 * therefore not neutral, and tests that probe several instants build a new store for each. The
 * last two tests cover the real id generator and the real clock.
 */
#include "session/store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "session/expiry_launchers.h"
#include "session/fake_clock.h"
#include "session/session.h"

namespace dwc::session {
namespace {

using std::chrono::seconds;
using testing::FakeClock;
using testing::no_thread;

// Takes the last use from the clock, so the clock must be set before this is called.
Session make_session(std::string id, SessionClock& clock) {
    Session s;
    s.id = std::move(id);
    s.versions = litecoin_main_versions();
    s.last_use = clock.now();
    return s;
}

class SessionStoreTest : public ::testing::Test {
  protected:
    // Moves the shared clock and leaves it at that instant; later calls in a test start from
    // there.
    void open_at(seconds at, std::string id) {
        clock.set(at);
        store.lock().insert(make_session(std::move(id), clock));
    }
    // A successful look also renews the session's last use.
    bool present(std::string_view id) { return session_versions(store, id).ok(); }

    FakeClock clock;
    SessionStore store{clock, no_thread};
};

TEST_F(SessionStoreTest, ExpiresAtSixHundredSecondsUnused) {
    struct Case {
        seconds looked_at;
        bool found;
    };
    for (const Case c : {Case{seconds(0), true}, Case{seconds(599), true},
                         Case{seconds(600), false}, Case{seconds(5000), false}}) {
        // A store per case, because finding the session at 599 would push its expiry to 1199 and
        // spoil the look at 600.
        SessionStore fresh(clock, no_thread);
        clock.set(seconds(0));
        fresh.lock().insert(make_session("a", clock));
        clock.set(c.looked_at);
        EXPECT_EQ(session_versions(fresh, "a").ok(), c.found) << c.looked_at.count();
    }
}

TEST_F(SessionStoreTest, GoneSessionAnswersTheFixedText) {
    open_at(seconds(0), "a");
    clock.set(seconds(600));
    auto versions = session_versions(store, "a");
    ASSERT_FALSE(versions.ok());
    EXPECT_EQ(versions.error(), "the imported wallet was closed or timed out; open it again");
}

// The use at 590 sets the expiry to 1190. Had the failed close at 1000 counted as a use, the
// session would still be found at 1190.
TEST_F(SessionStoreTest, UseAt590ExtendsTheSessionAndCloseDoesNot) {
    struct Case {
        seconds looked_at;
        bool found;
    };
    for (const Case c : {Case{seconds(1189), true}, Case{seconds(1190), false}}) {
        SessionStore fresh(clock, no_thread);
        clock.set(seconds(0));
        fresh.lock().insert(make_session("a", clock));
        clock.set(seconds(590));
        auto versions = session_versions(fresh, "a");
        ASSERT_TRUE(versions.ok());
        EXPECT_EQ(*versions, litecoin_main_versions());
        clock.set(seconds(1000));
        EXPECT_FALSE(close(fresh, "b"));
        clock.set(c.looked_at);
        EXPECT_EQ(session_versions(fresh, "a").ok(), c.found) << c.looked_at.count();
    }
}

// The idle time would come out as 10 - 1000 = -990 seconds; it must not make the session look old.
TEST_F(SessionStoreTest, ClockReadingEarlierThanLastUseCountsAsNoTime) {
    open_at(seconds(1000), "a");
    clock.set(seconds(10));
    EXPECT_TRUE(present("a"));
}

// Eviction goes by order of opening and not by last use: "1" was used at second 4, later than the
// others, and still goes.
TEST_F(SessionStoreTest, FifthOpenEvictsTheFirstOpenedEvenIfUsedLast) {
    open_at(seconds(0), "1");
    open_at(seconds(1), "2");
    open_at(seconds(2), "3");
    open_at(seconds(3), "4");
    clock.set(seconds(4));
    ASSERT_TRUE(present("1"));
    open_at(seconds(5), "5");
    EXPECT_FALSE(present("1"));
    for (const char* id : {"2", "3", "4", "5"}) EXPECT_TRUE(present(id)) << id;
    EXPECT_EQ(store.lock().size(), 4u);
}

// At 600 the first session is exactly 600 seconds idle and is dropped. That leaves three, so the
// fifth fits and "2" stays.
TEST_F(SessionStoreTest, ExpiredSessionsMakeRoomBeforeEviction) {
    open_at(seconds(0), "old");
    open_at(seconds(500), "2");
    open_at(seconds(501), "3");
    open_at(seconds(502), "4");
    open_at(seconds(600), "5");  // "old" expires in this very insertion
    for (const char* id : {"2", "3", "4", "5"}) EXPECT_TRUE(present(id)) << id;
}

TEST_F(SessionStoreTest, CloseAnswersTrueThenFalse) {
    open_at(seconds(0), "a");
    open_at(seconds(0), "b");
    EXPECT_TRUE(close(store, "a"));
    EXPECT_FALSE(close(store, "a"));
    EXPECT_FALSE(close(store, "never"));
    EXPECT_TRUE(present("b"));
}

// Nothing has looked at the store since the expiry, so close() itself must treat the session as
// gone.
TEST_F(SessionStoreTest, CloseOfAnExpiredSessionIsFalse) {
    open_at(seconds(0), "a");
    clock.set(seconds(600));
    EXPECT_FALSE(close(store, "a"));
}

// Neither letter case nor a trailing space is forgiven in an id.
TEST_F(SessionStoreTest, IdsCompareByteForByte) {
    open_at(seconds(0), "0a1b");
    EXPECT_FALSE(present("0A1B"));
    EXPECT_FALSE(close(store, "0A1B"));
    EXPECT_FALSE(present("0a1b "));
    EXPECT_TRUE(present("0a1b"));
}

TEST(SessionId, IsThirtyTwoLowerCaseHexDigitsAndFresh) {
    auto a = new_session_id();
    auto b = new_session_id();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(*a, *b);
}

// Uses real time and so takes at least a second. The sleep may run over, hence the lower bound
// alone.
TEST(BootClock, MovesForwardAndSleeps) {
    SessionClock& clock = boot_clock();
    const auto first = clock.now();
    EXPECT_GT(first.count(), 0);
    clock.sleep(seconds(1));
    EXPECT_GE(clock.now() - first, seconds(1));
    // Each call hands out the same clock object.
    EXPECT_EQ(&clock, &boot_clock());
}

}  // namespace
}  // namespace dwc::session
