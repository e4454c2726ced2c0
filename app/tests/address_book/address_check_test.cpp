/*
 * Checks typed text with isValidAddress and addressProblem side by side, so that the two keep
 * agreeing: a valid address has no problem to report, and a refused one comes with a sentence.
 */
#include <gtest/gtest.h>

#include "address_book/address_book.h"
#include "support/test_addresses.h"

// Typed addresses checked through the real wallet core.

namespace kesto::test {
namespace {

TEST(AddressCheck, TakesEveryAddressFormTheCorePaysAfterNormalising) {
    for (const QString& text :
         {segwitAddress, taprootAddress, legacyAddress, scriptAddress,
          QStringLiteral("  ") + segwitAddress.toUpper() + QStringLiteral("\n"),
          QStringLiteral("\t") + legacyAddress + QStringLiteral("\u2029")}) {
        // Surrounding white space and a segwit address in capitals are accepted, because the text
        // is normalised before the core sees it.
        EXPECT_TRUE(isValidAddress(text)) << text.toStdString();
        EXPECT_EQ(addressProblem(text), std::nullopt) << text.toStdString();
    }
}

TEST(AddressCheck, RefusesWithTheCoresSentence) {
    struct Case {
        QString text;
        std::optional<QString> problem;
    };
    // Text that is empty after trimming gets "enter an address", worded differently from the
    // "Enter an address." of AddressBook::add. Base58 has neither "l" nor "I", which is what stops
    // "hello" and the legacy address in capitals.
    const Case cases[] = {
        {QStringLiteral(""), QStringLiteral("enter an address")},
        {QStringLiteral(" \t\r\n\u00a0"), QStringLiteral("enter an address")},
        {QStringLiteral("hello"), QStringLiteral("invalid character \"l\"")},
        // Base58 is case-sensitive: a legacy address in capitals is another text altogether.
        {legacyAddress.toUpper(), QStringLiteral("invalid character \"I\"")},
        {QStringLiteral("tltc1qhdhvrwe6rgqns8fz28tee0hphr5x7ulw5exv4w"),
         QStringLiteral("address is for a different network")},
        {QStringLiteral("mwXn5Vhicdav8Av3KMokx4YNuHoGRKxtWs"),
         QStringLiteral("address is for a different network")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addressProblem(c.text), c.problem) << c.text.toStdString();
        EXPECT_FALSE(isValidAddress(c.text)) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace kesto::test
