/*
 * Pins the exact raw and display names of both networks; reading a raw text back is
 * case-sensitive, trims nothing and gives nullopt for the empty text or an unlisted short form.
 */
#include <gtest/gtest.h>

#include "services/network.h"

namespace kesto {
namespace {

TEST(Network, ReadsOnlyItsExactRawTexts) {
    EXPECT_EQ(networkFromRawText(u"kesto"), Network::kesto);
    EXPECT_EQ(networkFromRawText(u"litecoin"), Network::litecoin);
    for (const char16_t* text : {u"Litecoin", u"KESTO", u"", u"litecoin ", u"ltc"}) {
        EXPECT_EQ(networkFromRawText(text), std::nullopt) << QString::fromUtf16(text).toStdString();
    }
}

TEST(Network, NamesEachChain) {
    EXPECT_EQ(rawText(Network::kesto), "kesto");
    EXPECT_EQ(rawText(Network::litecoin), "litecoin");
    EXPECT_EQ(displayName(Network::kesto), "KESTO");
    EXPECT_EQ(displayName(Network::litecoin), "Litecoin");
}

}  // namespace
}  // namespace kesto
