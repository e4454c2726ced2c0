#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QTest>

#include <chrono>
#include <stdexcept>

#include <qcoro/qcorotimer.h>

#include "services/detached_task.h"
#include "services/user_error.h"
#include "support/qt_message_watch.h"

namespace kesto::test {
namespace {

using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcDetachedTest, "kesto.detachedtest", QtWarningMsg)

// Long enough for a machine busy with other work; the wait ends as soon as the tasks do.
constexpr int patient = 120'000;

// Throws `failure` after the task has first waited, once no one can catch it any more.
template <typename Failure>
QCoro::Task<> failingLater(Failure failure, bool& throwing) {
    co_await QCoro::sleepFor(1ms);
    throwing = true;
    throw failure;
}

QCoro::Task<> finishing(bool& finished) {
    co_await QCoro::sleepFor(1ms);
    finished = true;
}

class DetachedTask : public ::testing::Test {
  protected:
    void TearDown() override { QLoggingCategory::setFilterRules(QString()); }
};

// A task that throws with no one awaiting it says so in its category when asked, never with an
// address, and nothing by default; the event loop and the tasks beside it go on.
TEST_F(DetachedTask, LogsWhatAThrowingTaskSaysOnlyWhenAskedAndTheRestGoesOn) {
    EXPECT_FALSE(lcDetachedTest().isDebugEnabled());
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked for" : "by default");
        QLoggingCategory::setFilterRules(asked ? QStringLiteral("kesto.detachedtest.debug=true")
                                               : QString());
        const QtMessageWatch watch({QStringLiteral("Testing")});
        bool throwingPlain = false;
        bool throwingUser = false;
        bool finished = false;
        runDetached(failingLater(std::runtime_error("the socket closed"), throwingPlain),
                    lcDetachedTest(), "Testing the plain failure");
        runDetached(failingLater(
                        UserError(QStringLiteral(
                            "The bridge can't watch ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck.")),
                        throwingUser),
                    lcDetachedTest(), "Testing the user's failure");
        runDetached(finishing(finished), lcDetachedTest(), "Testing the finishing task");
        // A failure is written as it is thrown, before the event loop turns again.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return throwingPlain && throwingUser && finished; }, patient));
        const std::vector<QString> expected =
            asked ? std::vector<QString>{QStringLiteral(
                                             "Testing the plain failure failed: the socket closed"),
                                         QStringLiteral(
                                             "Testing the user's failure failed: The bridge can't "
                                             "watch <address>.")}
                  : std::vector<QString>{};
        EXPECT_EQ(watch.seen(), expected);
    }
}

// A task that throws before it first waits is caught the same way.
TEST_F(DetachedTask, LogsATaskThatThrowsAtOnce) {
    QLoggingCategory::setFilterRules(QStringLiteral("kesto.detachedtest.debug=true"));
    const QtMessageWatch watch({QStringLiteral("Testing")});
    runDetached(
        []() -> QCoro::Task<> {
            throw std::logic_error("no server");
            co_return;
        }(),
        lcDetachedTest(), "Testing at once");
    EXPECT_EQ(watch.seen(),
              std::vector<QString>{QStringLiteral("Testing at once failed: no server")});
}

}  // namespace
}  // namespace kesto::test
