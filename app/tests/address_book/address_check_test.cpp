#include <gtest/gtest.h>

#include "address_book/address_book.h"
#include "support/test_addresses.h"

// Typed addresses checked through the real wallet core.

namespace kesto::test {
namespace {

TEST(AddressCheck, TakesEveryAddressFormTheCorePaysAfterNormalising) {
    for (const QString& text :
         {segwitAddress, taprootAddress, legacyAddress, scriptAddress,
          u"  "_s + segwitAddress.toUpper() + u"\n"_s, u"\t"_s + legacyAddress + u"\u2029"_s}) {
        EXPECT_TRUE(isValidAddress(text)) << text.toStdString();
        EXPECT_EQ(addressProblem(text), std::nullopt) << text.toStdString();
    }
}

TEST(AddressCheck, RefusesWithTheCoresSentence) {
    struct Case {
        QString text;
        std::optional<QString> problem;
    };
    const Case cases[] = {
        {u""_s, u"enter an address"_s},
        {u" \t\r\n\u00a0"_s, u"enter an address"_s},
        {u"hello"_s, u"invalid character \"l\""_s},
        // Base58 is case-sensitive: a legacy address in capitals is another text altogether.
        {legacyAddress.toUpper(), u"invalid character \"I\""_s},
        {u"tltc1qhdhvrwe6rgqns8fz28tee0hphr5x7ulw5exv4w"_s,
         u"address is for a different network"_s},
        {u"mwXn5Vhicdav8Av3KMokx4YNuHoGRKxtWs"_s, u"address is for a different network"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addressProblem(c.text), c.problem) << c.text.toStdString();
        EXPECT_FALSE(isValidAddress(c.text)) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace kesto::test
