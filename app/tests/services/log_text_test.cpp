/*
 * Checks the text that may go into a log, from plain strings and from caught exceptions. The first
 * test compares whole outputs, so it notices both an address left standing and harmless words
 * lost. The second wraps failures in exception pointers and expects their messages, with addresses
 * marked there too.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "services/log_text.h"
#include "services/user_error.h"

namespace kesto {
namespace {

struct LogCase {
    const char16_t* text;
    const char16_t* logged;
};

// Addresses and keys of both kinds become a mark wherever they stand; transaction ids, numbers
// and the words of a sentence stay.
TEST(LoggableText, MarksAddressesAndKeysAndKeepsTheRest) {
    // The address may follow a slash, be in capitals or end at a full stop; only its own
    // characters are replaced, and the stop stays. The 64 hex digits of a transaction id must not
    // be taken for a key.
    const LogCase cases[] = {
        {u"cannot watch ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck", u"cannot watch <address>"},
        {u"api/ltc/address/LTC1QG9STKXRSZKDQSUJ92LM4C7AKVK36ZVHQW7P6CK",
         u"api/ltc/address/<address>"},
        {u"api/address/rkesto1pqw508d6qejxtdg4y5r3zarvary0c5xw7kw508d6qejxt failed (500)",
         u"api/address/<address> failed (500)"},
        {u"no coins at LaMT348PWRnrqeeWArpwQPbuanpXDZGEUz.", u"no coins at <address>."},
        {u"key 6vXY7fxCCJAuHCbTHr8ENhqwZRnC2rbw7PVCbZmzFxZUdfxLbSE here", u"key <address> here"},
        {u"no transaction 4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b",
         u"no transaction 4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b"},
        {u"Can't reach the bridge: the connection timed out after 60 s.",
         u"Can't reach the bridge: the connection timed out after 60 s."},
        {u"request failed (404)", u"request failed (404)"},
    };
    for (const LogCase& c : cases) {
        EXPECT_EQ(loggable(QString::fromUtf16(c.text)), QString::fromUtf16(c.logged));
    }
}

TEST(LoggableText, SaysWhatAFailureOfAnyKindSays) {
    EXPECT_EQ(loggableFailure(std::make_exception_ptr(
                  UserError(QStringLiteral("No coins at LaMT348PWRnrqeeWArpwQPbuanpXDZGEUz.")))),
              QStringLiteral("No coins at <address>."));
    // The two bytes c3 a4 must be read as one UTF-8 letter, not as two Latin-1 characters.
    EXPECT_EQ(loggableFailure(std::make_exception_ptr(std::runtime_error("bad \xc3\xa4 value"))),
              QString::fromUtf8("bad \xc3\xa4 value"));
    // A thrown int carries no message, so a fixed text stands in for it.
    EXPECT_EQ(loggableFailure(std::make_exception_ptr(7)),
              QStringLiteral("a failure of no known type"));
}

}  // namespace
}  // namespace kesto
