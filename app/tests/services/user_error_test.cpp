/*
 * Feeds failureSentence stored exceptions of four kinds, from a table, and checks both of its
 * effects: the sentence it returns and the messages a QtMessageWatch saw meanwhile. An expected
 * failure logs nothing, and neither does a null pointer, which still gets the fixed sentence.
 */
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <exception>
#include <stdexcept>

#include "services/user_error.h"
#include "support/qt_message_watch.h"

namespace kesto::test {
namespace {

// Debug messages of this category are off by default, until the test's filter rule lets them
// through.
Q_LOGGING_CATEGORY(lcUserErrorTest, "kesto.usererrortest", QtWarningMsg)

const QString unexpected =
    QStringLiteral("Something went wrong, so this didn't finish. Try again.");

// Every failure reads as one finished sentence: a UserError's own, any other the fixed one,
// with what it said in the caller's category, no address in it.
TEST(FailureSentence, AUserErrorGivesItsSentenceAndAnyOtherTheFixedOneWithItsWordsLogged) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString sentence;
        std::vector<QString> logged;
    };
    const Case cases[] = {
        {"a user error",
         std::make_exception_ptr(DecodingError(QStringLiteral("\"fee\" is missing"))),
         QStringLiteral("\"fee\" is missing"),
         {}},
        {"a foreign exception",
         std::make_exception_ptr(
             std::runtime_error("no room for ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck")),
         unexpected,
         {QStringLiteral("Something failed unexpectedly: no room for <address>")}},
        {"a value of no known type",
         std::make_exception_ptr(7),
         unexpected,
         {QStringLiteral("Something failed unexpectedly: a failure of no known type")}},
        {"nothing", nullptr, unexpected, {}},
    };
    QLoggingCategory::setFilterRules(QStringLiteral("kesto.usererrortest.debug=true"));
    for (const Case& c : cases) {
        // Made anew before each call, so that seen() is compared with this case's messages alone.
        const QtMessageWatch watch({QStringLiteral("unexpectedly")});
        EXPECT_EQ(failureSentence(c.failure, lcUserErrorTest()), c.sentence) << c.name;
        EXPECT_EQ(watch.seen(), c.logged) << c.name;
    }
    // An empty text replaces the rule set above, so later tests in this process start from the
    // category's default.
    QLoggingCategory::setFilterRules(QString());
}

}  // namespace
}  // namespace kesto::test
