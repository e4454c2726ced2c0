/*
 * Checks which entries AddressBook::entriesMatching returns and in what order, with English and
 * then Swedish as the default locale. The tests fill a book by hand, ask for a listing and mostly
 * compare the names that come back, so both order and repeats count. The default locale is shared
 * by the whole process: the fixture sets it before the test body and puts the earlier one back
 * afterwards, so listings have to be made inside the body.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>

#include <set>
#include <vector>

#include "address_book/address_book.h"
#include "support/test_addresses.h"

// The list of saved addresses: sorted by name in the user's locale, searched by name or address.

namespace kesto::test {
namespace {

const std::set<Network> bothNetworks = {Network::kesto, Network::litecoin};

// Entries made directly, so that names and dates are exactly as the case needs them.
class Listing : public ::testing::TestWithParam<QLocale::Language> {
  protected:
    void SetUp() override { QLocale::setDefault(QLocale(GetParam())); }
    void TearDown() override { QLocale::setDefault(previous); }

    // Goes round AddressBook::add and its rules. The sorting cases need this: they put several
    // entries with the same address on the same network, which add refuses as duplicates.
    void add(const QString& name, const QString& address = legacyAddress,
             Network network = Network::litecoin, qint64 addedAt = 1'700'000'000) {
        book.entries.push_back({QUuid::createUuid(), name, address, network,
                                QDateTime::fromSecsSinceEpoch(addedAt, QTimeZone::utc())});
    }

    std::vector<QString> namesListed(const QString& query,
                                     const std::set<Network>& networks = bothNetworks) const {
        std::vector<QString> names;
        for (const SavedAddress& entry : book.entriesMatching(query, networks)) {
            names.push_back(entry.name);
        }
        return names;
    }

    // A default-constructed QLocale is the default of that moment. The fixture is constructed
    // before SetUp runs, so this holds the locale from before the change.
    const QLocale previous;
    AddressBook book;
};

using Names = std::vector<QString>;

// Compared as plain text, "entry 10" would come before "Entry 2", since "1" is less than "2", and
// capitals would come before small letters. The expected order has 1, 2, 10 and "b" before "Entry
// 2".
TEST_P(Listing, SortsNamesIgnoringCaseWithNumbersByValue) {
    add(QStringLiteral("entry 10"));
    add(QStringLiteral("Entry 2"));
    add(QStringLiteral("b"));
    add(QStringLiteral("A"));
    add(QStringLiteral("entry 1"));
    EXPECT_EQ(namesListed(QStringLiteral("")),
              (Names{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("entry 1"),
                     QStringLiteral("Entry 2"), QStringLiteral("entry 10")}));
}

// The four names differ at most in case, so they count as equal and the date decides: the entry
// from second 1'000 comes first. The other three share second 2'000 too and stay in the order they
// were added.
TEST_P(Listing, ListsTheOlderFirstAmongEqualNamesAndKeepsBookOrderBeyond) {
    add(QStringLiteral("Shop"), legacyAddress, Network::litecoin, 2'000);
    add(QStringLiteral("shop"), segwitAddress, Network::litecoin, 1'000);
    add(QStringLiteral("SHOP"), scriptAddress, Network::litecoin, 2'000);
    add(QStringLiteral("Shop"), taprootAddress, Network::litecoin, 2'000);
    EXPECT_EQ(namesListed(QStringLiteral("")),
              (Names{QStringLiteral("shop"), QStringLiteral("Shop"), QStringLiteral("SHOP"),
                     QStringLiteral("Shop")}));
    // Two of the entries are spelled "Shop", so names alone cannot tell them apart. The address
    // shows that the one added last is also listed last.
    EXPECT_EQ(book.entriesMatching(QStringLiteral(""), bothNetworks)[3].address, taprootAddress);
}

TEST_P(Listing, SortsLettersWithMarksAsTheLocaleDoes) {
    add(QStringLiteral("\u00d6dla"));
    add(QStringLiteral("Zebra"));
    add(QStringLiteral("\u00c4pple"));
    add(QStringLiteral("Apa"));
    add(QStringLiteral("\u00c5ngest"));
    // English looks at the base letters first: "angest", "apa", "apple", "odla", "zebra". So Å
    // comes before plain A here, because "n" precedes "p".
    const Names english = {QStringLiteral("\u00c5ngest"), QStringLiteral("Apa"),
                           QStringLiteral("\u00c4pple"), QStringLiteral("\u00d6dla"),
                           QStringLiteral("Zebra")};
    // Swedish puts Å, Ä and Ö after Z, in that order.
    const Names swedish = {QStringLiteral("Apa"), QStringLiteral("Zebra"),
                           QStringLiteral("\u00c5ngest"), QStringLiteral("\u00c4pple"),
                           QStringLiteral("\u00d6dla")};
    EXPECT_EQ(namesListed(QStringLiteral("")), GetParam() == QLocale::Swedish ? swedish : english);
}

TEST_P(Listing, SearchesNameThenAddressIgnoringCaseButNotMarks) {
    add(QStringLiteral("Corner shop"), legacyAddress);
    add(QStringLiteral("Caf\u00e9"), segwitAddress);
    add(QStringLiteral("\u00c5ngest"), scriptAddress);
    add(QStringLiteral("Bridge"), taprootAddress, Network::kesto);
    add(QStringLiteral("Nai\u0308ve"), otherSegwitAddress);
    struct Case {
        QString query;
        Names listed;
    };
    // White space is dropped at the ends of a query but counts inside it, so two spaces in "corner
    // shop" find nothing. A letter with its mark matches whether it is stored as one code point or
    // as letter plus combining mark, yet never matches the bare letter. A query found in no name
    // can still match part of an address, and one of white space alone lists everything.
    const Case cases[] = {
        {QStringLiteral("SHOP"), {QStringLiteral("Corner shop")}},
        {QStringLiteral("  shop\t\n"), {QStringLiteral("Corner shop")}},
        {QStringLiteral("corner  shop"), {}},
        {QStringLiteral("CAF\u00c9"), {QStringLiteral("Caf\u00e9")}},
        {QStringLiteral("Cafe\u0301"), {QStringLiteral("Caf\u00e9")}},
        {QStringLiteral("cafe"), {}},
        {QStringLiteral("\u00e5ng"), {QStringLiteral("\u00c5ngest")}},
        {QStringLiteral("ang"), {}},
        {QStringLiteral("NA\u00cfVE"), {QStringLiteral("Nai\u0308ve")}},
        {QStringLiteral("naive"), {}},
        {QStringLiteral("HDHVRWE6"), {QStringLiteral("Caf\u00e9")}},
        {QStringLiteral("RibPeA"), {QStringLiteral("Corner shop")}},
        {QStringLiteral("ltc1"),
         {QStringLiteral("Bridge"), QStringLiteral("Caf\u00e9"), QStringLiteral("Nai\u0308ve")}},
        {QStringLiteral("nowhere"), {}},
        {QStringLiteral(" \t\u2028"),
         {QStringLiteral("\u00c5ngest"), QStringLiteral("Bridge"), QStringLiteral("Caf\u00e9"),
          QStringLiteral("Corner shop"), QStringLiteral("Nai\u0308ve")}},
    };
    for (const Case& c : cases) {
        Names listed = namesListed(c.query);
        // The order of names with marks is the locale's, tested above; here only what is kept.
        std::ranges::sort(listed);
        Names expected = c.listed;
        std::ranges::sort(expected);
        EXPECT_EQ(listed, expected) << c.query.toStdString();
    }
}

// Both entries hold the same address and both names contain "On", so only the network can separate
// them.
TEST_P(Listing, KeepsOnlyTheGivenNetworks) {
    add(QStringLiteral("On KESTO"), segwitAddress, Network::kesto);
    add(QStringLiteral("On Litecoin"), segwitAddress, Network::litecoin);
    EXPECT_EQ(namesListed(QStringLiteral(""), {Network::litecoin}),
              (Names{QStringLiteral("On Litecoin")}));
    EXPECT_EQ(namesListed(QStringLiteral("On"), {Network::kesto}),
              (Names{QStringLiteral("On KESTO")}));
    // An empty set of networks means no network at all, not every network.
    EXPECT_EQ(namesListed(QStringLiteral(""), {}), Names{});
}

// The entries go in as "b", "a", so a listing that sorted the book itself instead of a copy would
// make it differ from `before`.
TEST_P(Listing, LeavesTheBookInItsOwnOrder) {
    add(QStringLiteral("b"));
    add(QStringLiteral("a"));
    const AddressBook before = book;
    book.entriesMatching(QStringLiteral(""), bothNetworks);
    EXPECT_EQ(book, before);
}

// The generator makes each case's name from its language, such as "English". GoogleTest takes only
// letters, digits and underscores there, so a language whose name has a space would not do.
INSTANTIATE_TEST_SUITE_P(Locales, Listing, ::testing::Values(QLocale::English, QLocale::Swedish),
                         [](const auto& info) {
                             return QLocale::languageToString(info.param).toStdString();
                         });

}  // namespace
}  // namespace kesto::test
