/*
 * Checks a helper that runs a coroutine for a widget and reports how it went through callbacks.
 * The work stops at a gate until the test opens it with a word, and that word decides whether the
 * work returns or throws. No event loop is involved: starting an action runs it as far as the
 * gate, and opening the gate runs the rest before the call returns. The callbacks append to one
 * list, so a test compares the whole order of steps, including those that must not happen.
 */
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <utility>

#include "components/awaited_action.h"
#include "services/user_error.h"
#include "support/qt_message_watch.h"

namespace kesto {
namespace {

// Where work waits until the test opens it with a word; the work then goes on at once.
class Gate {
  public:
    // What work awaits. g++ 12 awaits a copy of an awaiter that QCoro hands back by reference,
    // so the gate itself is never the awaiter: a copy of this one still points at the gate.
    class Opening {
      public:
        explicit Opening(Gate& gate) : gate_(&gate) {}
        // Work is suspended even if the gate was opened before, so each wait needs an opening of
        // its own.
        bool await_ready() const noexcept { return false; }
        // The gate holds one handle, so a second waiter would replace the first, which would then
        // never be resumed.
        void await_suspend(std::coroutine_handle<> waiting) noexcept { gate_->waiting_ = waiting; }
        // The word is read on resumption, not when the wait began.
        QString await_resume() const { return gate_->word_; }

      private:
        Gate* gate_;
    };

    Gate() = default;
    // Each Opening keeps the gate's address, so a copied gate would not be the one the work waits
    // at.
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    Opening opened() { return Opening(*this); }

    // Work must be waiting here, as resuming an empty handle is undefined.
    void open(const char* word) {
        word_ = QString::fromLatin1(word);
        // The word is already stored, because resume() runs the work at once and it reads the word
        // first. The handle is taken out before the call, so that work may wait at the gate again
        // while it runs.
        std::exchange(waiting_, {}).resume();
    }

  private:
    std::coroutine_handle<> waiting_;
    QString word_;
};

// Work that ends once the gate opens: with its word, or a user error for "refused" and a failure
// no user should read for "broken".
QCoro::Task<QString> answerAtGate(Gate& gate) {
    const QString word = co_await gate.opened();
    if (word == u"refused") throw UserError(QStringLiteral("The bridge refused it."));
    if (word == u"broken") throw std::runtime_error("broken");
    co_return word;
}

// Drops the word but lets exceptions through, giving work that has no result and can still fail.
QCoro::Task<> passGate(Gate& gate) {
    co_await answerAtGate(gate);
}

// What the finished `task` threw, if anything.
std::exception_ptr thrownBy(QCoro::Task<>& task) {
    // `task` must be finished already. Awaiting it then doesn't suspend, so `take` runs to its end
    // within the call and `thrown` is set before it is returned; the isReady() check below holds
    // the caller to that.
    std::exception_ptr thrown;
    auto take = [&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            thrown = std::current_exception();
        }
    };
    QCoro::Task<> taken = take();
    EXPECT_TRUE(taken.isReady());
    return thrown;
}

// Stands in for the default description and gives the exception's own text. `failure` must not be
// null, and only a std::exception is turned into a sentence; another type would pass through to
// the caller.
QString systemSentence(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

class AwaitedAction : public ::testing::Test {
  protected:
    // Awaits the gate's answer for the widget, noting each step it takes.
    QCoro::Task<> act(ActionSteps steps = {}) {
        // These three are overwritten, so of the steps a test passes in, only the others, such as
        // `describe` and `stop`, have an effect.
        steps.begin = [this] { shown << QStringLiteral("begin"); };
        steps.showFailure = [this](const QString& failure) {
            shown << QStringLiteral("failure: ") + failure;
        };
        steps.end = [this] { shown << QStringLiteral("end"); };
        return awaitAction(
            *widget,
            [this] {
                shown << QStringLiteral("started");
                return answerAtGate(gate);
            },
            [this](const QString& answer) { shown << QStringLiteral("success: ") + answer; },
            std::move(steps));
    }

    Gate gate;
    // Held by pointer so that a test can destroy the widget while work is still waiting.
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    QStringList shown;
};

TEST_F(AwaitedAction, ShowsTheOutcomeBetweenBeginAndEnd) {
    struct Case {
        const char* answer;
        std::function<QString(std::exception_ptr)> describe;
        QStringList shown;
    };
    // The first two rows keep the default description, which shows a user error's own sentence.
    // The third swaps in one that shows the raw text of other exceptions.
    const Case cases[] = {
        {"sent", ActionSteps{}.describe, {"begin", "started", "success: sent", "end"}},
        {"refused",
         ActionSteps{}.describe,
         {"begin", "started", "failure: The bridge refused it.", "end"}},
        {"broken", systemSentence, {"begin", "started", "failure: broken", "end"}},
    };
    for (const Case& c : cases) {
        shown.clear();
        QCoro::Task<> action = act({.describe = c.describe});
        // Both steps are noted before act() returns, with the action now waiting at the gate.
        EXPECT_EQ(shown, QStringList({"begin", "started"})) << c.answer;
        EXPECT_FALSE(action.isReady()) << c.answer;
        gate.open(c.answer);
        EXPECT_EQ(shown, c.shown) << c.answer;
        ASSERT_TRUE(action.isReady()) << c.answer;
        // A failure that was shown is not thrown again to whoever awaits the action.
        EXPECT_FALSE(thrownBy(action)) << c.answer;
    }
}

TEST_F(AwaitedAction, ShowsAFailureWithoutASentenceAsUnexpectedAndLogsIt) {
    // The category must be enabled for its message to reach the watch. The rules are cleared again
    // before the checks, so they don't carry over to other tests.
    QLoggingCategory::setFilterRules(QStringLiteral("kesto.components.debug=true"));
    const test::QtMessageWatch watch({QStringLiteral("failed unexpectedly")});
    QCoro::Task<> action = act();
    gate.open("broken");
    QLoggingCategory::setFilterRules({});
    // The user sees a general sentence, while the exception's own text, "broken", goes to the log
    // alone.
    EXPECT_EQ(
        shown,
        QStringList({"begin", "started",
                     "failure: Something went wrong, so this didn't finish. Try again.", "end"}));
    ASSERT_TRUE(action.isReady());
    EXPECT_FALSE(thrownBy(action));
    ASSERT_EQ(watch.seen().size(), 1U);
    EXPECT_TRUE(watch.seen().front().contains(u"broken")) << watch.seen().front().toStdString();
}

TEST_F(AwaitedAction, TouchesNothingOnceTheWidgetIsGone) {
    for (const char* answer : {"sent", "refused"}) {
        shown.clear();
        // The round before destroyed its widget, so each needs a new one.
        widget = std::make_unique<QWidget>();
        QCoro::Task<> action = act();
        widget.reset();
        gate.open(answer);
        // Neither the outcome nor `end` is noted, as each of them could touch the destroyed
        // widget. The action still finishes.
        EXPECT_EQ(shown, QStringList({"begin", "started"})) << answer;
        EXPECT_TRUE(action.isReady()) << answer;
    }
}

// Here the widget lives on, and the stop requested during the wait is enough to skip success,
// failure and `end` alike.
TEST_F(AwaitedAction, DropsTheOutcomeOnceStopIsRequested) {
    for (const char* answer : {"sent", "refused"}) {
        shown.clear();
        std::stop_source work;
        QCoro::Task<> action = act({.stop = work.get_token()});
        work.request_stop();
        gate.open(answer);
        EXPECT_EQ(shown, QStringList({"begin", "started"})) << answer;
        EXPECT_TRUE(action.isReady()) << answer;
    }
}

// The widget is still there when the work finishes and goes only inside the success callback. The
// action therefore has to look again before `end`; one look after the wait would not do.
TEST_F(AwaitedAction, EndsNothingThatTheOutcomeClosed) {
    QCoro::Task<> action = awaitAction(
        *widget, [this] { return answerAtGate(gate); },
        [this](const QString&) {
            shown << QStringLiteral("closed");
            widget.reset();
        },
        {.showFailure = [](const QString&) {}, .end = [this] { shown << QStringLiteral("end"); }});
    gate.open("sent");
    EXPECT_EQ(shown, QStringList({"closed"}));
    EXPECT_TRUE(action.isReady());
}

// For work without a result the success callback takes no argument.
TEST_F(AwaitedAction, TakesWorkThatReturnsNothing) {
    int succeeded = 0;
    QCoro::Task<> action = awaitAction(
        *widget, [this] { return passGate(gate); }, [&succeeded] { ++succeeded; },
        {.showFailure = [this](const QString& failure) { shown << failure; }});
    gate.open("sent");
    EXPECT_EQ(succeeded, 1);
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_TRUE(action.isReady());

    // The same gate serves a second action, since opening it emptied its handle. The count stays
    // at 1 because a refusal goes to showFailure.
    QCoro::Task<> refused = awaitAction(
        *widget, [this] { return passGate(gate); }, [&succeeded] { ++succeeded; },
        {.showFailure = [this](const QString& failure) { shown << failure; }});
    gate.open("refused");
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(shown, QStringList({"The bridge refused it."}));
}

}  // namespace
}  // namespace kesto
