/*
 * Pins down what a caller sees of each reader error: the number of its kind, the sentence for the
 * user and the short code for programs. The errors are made through the factory functions of
 * Error, and a second test covers the text, the count and equality.
 */
#include "error/error.h"

#include <gtest/gtest.h>

namespace {

using walletdat::error::Error;

// One error with its expected faces; kind is the enum's numeric value, so reordering the enum
// fails the test.
struct Sentence {
    Error error;
    int kind;
    const char* display;
    const char* code;
};

TEST(ReaderErrors, EachKindHasItsSentenceAndCode) {
    // The sentence adds the closing full stop itself, so a text such as "record is truncated" is
    // passed without one.
    const Sentence cases[] = {
        {Error::NotAWallet(), 0, "This file is not a Litecoin Core (or Bitcoin Core) wallet.",
         "notAWallet"},
        {Error::Unsupported("Berkeley DB built-in encryption"), 1,
         "This wallet format is not supported: Berkeley DB built-in encryption.", "unsupported"},
        {Error::Encrypted(), 2, "This wallet is encrypted. Enter its passphrase.", "encrypted"},
        {Error::WrongPassphrase(), 3, "The passphrase is not correct for this wallet.",
         "wrongPassphrase"},
        {Error::Corrupt("record is truncated"), 4,
         "The wallet file is damaged: record is truncated.", "corrupt"},
        {Error::InUse(), 5,
         "The wallet is open in Litecoin Core or was not closed cleanly. Quit Litecoin Core (or "
         "use a copy "
         "made with backupwallet) and try again.",
         "inUse"},
        {Error::Io("No such file or directory"), 6,
         "The wallet file could not be read: No such file or directory.", "io"},
        {Error::Cancelled(), 7, "The wallet file's opening was cancelled.", "cancelled"},
        {Error::TooManyAddresses(25001), 8,
         "This wallet has 25001 addresses, more than can be swept here.", "tooManyAddresses"},
    };
    for (const Sentence& c : cases) {
        EXPECT_EQ(static_cast<int>(c.error.kind()), c.kind) << c.code;
        EXPECT_EQ(c.error.display(), c.display);
        EXPECT_EQ(c.error.code(), c.code);
    }
}

TEST(ReaderErrors, KindsWithoutATextCarryNone) {
    EXPECT_TRUE(Error::Encrypted().text().empty());
    EXPECT_TRUE(Error::WrongPassphrase().text().empty());
    EXPECT_EQ(Error::Corrupt("x"), Error::Corrupt("x"));
    // Equality takes in the kind, the text and the count: the same text under another kind
    // differs, and so does 7 against 8. An error made without a count reports 0.
    EXPECT_NE(Error::Corrupt("x"), Error::Unsupported("x"));
    EXPECT_EQ(Error::TooManyAddresses(7).count(), 7u);
    EXPECT_NE(Error::TooManyAddresses(7), Error::TooManyAddresses(8));
    EXPECT_EQ(Error::Corrupt("x").count(), 0u);
}

}  // namespace
