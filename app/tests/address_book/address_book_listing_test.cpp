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

    const QLocale previous;
    AddressBook book;
};

using Names = std::vector<QString>;

TEST_P(Listing, SortsNamesIgnoringCaseWithNumbersByValue) {
    add(u"entry 10"_s);
    add(u"Entry 2"_s);
    add(u"b"_s);
    add(u"A"_s);
    add(u"entry 1"_s);
    EXPECT_EQ(namesListed(u""_s),
              (Names{u"A"_s, u"b"_s, u"entry 1"_s, u"Entry 2"_s, u"entry 10"_s}));
}

TEST_P(Listing, ListsTheOlderFirstAmongEqualNamesAndKeepsBookOrderBeyond) {
    add(u"Shop"_s, legacyAddress, Network::litecoin, 2'000);
    add(u"shop"_s, segwitAddress, Network::litecoin, 1'000);
    add(u"SHOP"_s, scriptAddress, Network::litecoin, 2'000);
    add(u"Shop"_s, taprootAddress, Network::litecoin, 2'000);
    EXPECT_EQ(namesListed(u""_s), (Names{u"shop"_s, u"Shop"_s, u"SHOP"_s, u"Shop"_s}));
    EXPECT_EQ(book.entriesMatching(u""_s, bothNetworks)[3].address, taprootAddress);
}

TEST_P(Listing, SortsLettersWithMarksAsTheLocaleDoes) {
    add(u"\u00d6dla"_s);
    add(u"Zebra"_s);
    add(u"\u00c4pple"_s);
    add(u"Apa"_s);
    add(u"\u00c5ngest"_s);
    const Names english = {u"\u00c5ngest"_s, u"Apa"_s, u"\u00c4pple"_s, u"\u00d6dla"_s, u"Zebra"_s};
    // Swedish puts Å, Ä and Ö after Z, in that order.
    const Names swedish = {u"Apa"_s, u"Zebra"_s, u"\u00c5ngest"_s, u"\u00c4pple"_s, u"\u00d6dla"_s};
    EXPECT_EQ(namesListed(u""_s), GetParam() == QLocale::Swedish ? swedish : english);
}

TEST_P(Listing, SearchesNameThenAddressIgnoringCaseButNotMarks) {
    add(u"Corner shop"_s, legacyAddress);
    add(u"Caf\u00e9"_s, segwitAddress);
    add(u"\u00c5ngest"_s, scriptAddress);
    add(u"Bridge"_s, taprootAddress, Network::kesto);
    add(u"Nai\u0308ve"_s, otherSegwitAddress);
    struct Case {
        QString query;
        Names listed;
    };
    const Case cases[] = {
        {u"SHOP"_s, {u"Corner shop"_s}},
        {u"  shop\t\n"_s, {u"Corner shop"_s}},
        {u"corner  shop"_s, {}},
        {u"CAF\u00c9"_s, {u"Caf\u00e9"_s}},
        {u"Cafe\u0301"_s, {u"Caf\u00e9"_s}},
        {u"cafe"_s, {}},
        {u"\u00e5ng"_s, {u"\u00c5ngest"_s}},
        {u"ang"_s, {}},
        {u"NA\u00cfVE"_s, {u"Nai\u0308ve"_s}},
        {u"naive"_s, {}},
        {u"HDHVRWE6"_s, {u"Caf\u00e9"_s}},
        {u"RibPeA"_s, {u"Corner shop"_s}},
        {u"ltc1"_s, {u"Bridge"_s, u"Caf\u00e9"_s, u"Nai\u0308ve"_s}},
        {u"nowhere"_s, {}},
        {u" \t\u2028"_s,
         {u"\u00c5ngest"_s, u"Bridge"_s, u"Caf\u00e9"_s, u"Corner shop"_s, u"Nai\u0308ve"_s}},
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

TEST_P(Listing, KeepsOnlyTheGivenNetworks) {
    add(u"On KESTO"_s, segwitAddress, Network::kesto);
    add(u"On Litecoin"_s, segwitAddress, Network::litecoin);
    EXPECT_EQ(namesListed(u""_s, {Network::litecoin}), (Names{u"On Litecoin"_s}));
    EXPECT_EQ(namesListed(u"On"_s, {Network::kesto}), (Names{u"On KESTO"_s}));
    EXPECT_EQ(namesListed(u""_s, {}), Names{});
}

TEST_P(Listing, LeavesTheBookInItsOwnOrder) {
    add(u"b"_s);
    add(u"a"_s);
    const AddressBook before = book;
    book.entriesMatching(u""_s, bothNetworks);
    EXPECT_EQ(book, before);
}

INSTANTIATE_TEST_SUITE_P(Locales, Listing, ::testing::Values(QLocale::English, QLocale::Swedish),
                         [](const auto& info) {
                             return QLocale::languageToString(info.param).toStdString();
                         });

}  // namespace
}  // namespace kesto::test
