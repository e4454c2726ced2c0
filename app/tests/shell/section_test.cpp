/*
 * Holds the list of sections against a table written out by hand: order, stored name, title, the
 * way back from the stored name, and a symbol the icon theme has. A second test feeds in near
 * misses of the stored names and expects no section from them.
 */
#include <gtest/gtest.h>

#include <QIcon>

#include "shell/section.h"

#include "section_printer.h"

namespace kesto {
namespace {

struct SectionCase {
    Section section;
    const char* raw;
    const char* title;
};

const SectionCase sectionCases[] = {
    {Section::wallet, "wallet", "Wallet"},
    {Section::moveIn, "moveIn", "Move to KESTO"},
    {Section::withdraw, "withdraw", "Withdraw to Litecoin"},
    {Section::receive, "receive", "Receive"},
    {Section::addressBook, "addressBook", "Address Book"},
    {Section::settings, "settings", "Settings"},
};

TEST(Sections, ComeInSidebarOrderWithTheirRawValuesTitlesAndIcons) {
    // The loop takes table rows by their position in allSections, so a difference in length has to
    // stop the test before a row past the end is read.
    ASSERT_EQ(allSections.size(), std::size(sectionCases));
    for (std::size_t i = 0; i < allSections.size(); ++i) {
        const SectionCase& expected = sectionCases[i];
        SCOPED_TRACE(expected.raw);
        EXPECT_EQ(allSections[i], expected.section);
        EXPECT_EQ(rawValue(expected.section), QLatin1StringView(expected.raw));
        EXPECT_EQ(title(expected.section), QString::fromUtf8(expected.title));
        EXPECT_EQ(sectionFromRawValue(QString::fromLatin1(expected.raw)), expected.section);
        EXPECT_TRUE(QIcon::hasThemeIcon(symbol(expected.section)));
    }
}

TEST(Sections, OnlyTheExactRawValuesMakeASection) {
    // A change of case, a stray space, a title or an empty text is enough to miss.
    for (const char* text : {"Wallet", "WALLET", "wallet ", " wallet", "movein", "address_book",
                             "Address Book", "", "kesto"}) {
        EXPECT_FALSE(sectionFromRawValue(QString::fromLatin1(text))) << text;
    }
}

}  // namespace
}  // namespace kesto
