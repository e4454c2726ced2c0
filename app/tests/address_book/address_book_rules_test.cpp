#include <gtest/gtest.h>

#include <QTimeZone>

#include <optional>
#include <vector>

#include "address_book/address_book.h"
#include "address_book/user_text.h"
#include "services/core_client/wallet_core.h"
#include "support/test_addresses.h"

// Adding, renaming and finding saved addresses, with the real wallet core as the validator.

namespace kesto::test {
namespace {

const QDateTime noon = QDateTime(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc());

QString repeated(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The sentence that `change` throws, or nothing when it succeeds.
template <class Change>
std::optional<QString> refusalOf(Change change) {
    try {
        change();
    } catch (const UserError& error) {
        return error.message();
    }
    return std::nullopt;
}

SavedAddress addTo(AddressBook& book, const QString& name, const QString& address,
                   Network network = Network::litecoin, const QDateTime& now = noon) {
    return book.add(name, address, network, now, WalletCore::decodeAddress);
}

TEST(NameRule, CountsCharactersAsTheUserSeesThem) {
    struct Case {
        const char* what;
        QString piece;
    };
    const Case cases[] = {
        {"plain letters", u"a"_s},
        {"a letter and a combining accent", u"e\u0301"_s},
        {"a precomposed letter", u"\u00e9"_s},
        {"an emoji with a skin tone", u"\U0001F44D\U0001F3FD"_s},
        {"a family joined by zero-width joiners", u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s},
        {"a flag", u"\U0001F1F8\U0001F1EA"_s},
        {"a Hangul syllable of jamo", u"\u1100\u1161\u11A8"_s},
    };
    for (const Case& c : cases) {
        const QString sixty = repeated(c.piece, 60);
        EXPECT_EQ(characterCount(sixty), 60) << c.what;
        EXPECT_EQ(AddressBook::validatedName(sixty), sixty) << c.what;
        EXPECT_EQ(refusalOf([&] { AddressBook::validatedName(sixty + c.piece); }),
                  u"Names can be at most 60 characters."_s)
            << c.what;
        EXPECT_EQ(leadingCharacters(sixty + c.piece + c.piece, 60), sixty) << c.what;
    }
}

TEST(NameRule, TrimsSpacesTabsAndLineBreaks) {
    struct Case {
        QString typed;
        std::optional<QString> stored;  // nothing: refused as empty
    };
    const Case cases[] = {
        {u"  Shop  "_s, u"Shop"_s},
        {u"\tShop\u00a0\u2003\u3000"_s, u"Shop"_s},
        {u"\n\r\u000b\u000cShop\u0085\u2028\u2029"_s, u"Shop"_s},
        {u"Corner  shop"_s, u"Corner  shop"_s},
        {u" \t\u00a0\n"_s, std::nullopt},
        {u""_s, std::nullopt},
        // A zero-width space is no white space: it is a character of its own.
        {u"\u200b"_s, u"\u200b"_s},
        // Spaces around sixty characters do not count against the limit.
        {u"  "_s + repeated(u"x"_s, 60) + u"  "_s, repeated(u"x"_s, 60)},
    };
    for (const Case& c : cases) {
        if (c.stored) {
            EXPECT_EQ(AddressBook::validatedName(c.typed), *c.stored) << c.typed.toStdString();
        } else {
            EXPECT_EQ(refusalOf([&] { AddressBook::validatedName(c.typed); }),
                      u"Give the address a name."_s)
                << c.typed.toStdString();
        }
    }
}

TEST(Trimming, RemovesSpacesTabsAndLineBreaksAtBothEnds) {
    struct Case {
        QString text;
        QString trimmed;
    };
    const Case cases[] = {
        {u" \t\u00a0\u2009a b\u202f\u205f"_s, u"a b"_s},
        {u"\na\r\n"_s, u"a"_s},
        {u"\u2028 a \u0085\u2029\u000b\u000c"_s, u"a"_s},
        {u"\t\n\t"_s, u""_s},
        // Neither a zero-width space nor the Mongolian vowel separator is white space.
        {u"\u200ba\u180e"_s, u"\u200ba\u180e"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimmedWhiteSpace(c.text), c.trimmed) << c.text.toStdString();
    }
}

TEST(NormalizedAddress, TrimsAndLowerCasesOnlyLitecoinSegwitAddresses) {
    struct Case {
        QString typed;
        QString normalized;
    };
    const Case cases[] = {
        {u"  "_s + segwitAddress.toUpper() + u"\n"_s, segwitAddress},
        {u"Ltc1QHdhvrwe6rgqns8fz28tee0hphr5x7ulw5exv4w"_s, segwitAddress},
        {u"\t"_s + legacyAddress + u"\u00a0"_s, legacyAddress},
        {u"LTC2ABC"_s, u"LTC2ABC"_s},
        {u"TLTC1QABC"_s, u"TLTC1QABC"_s},
        {u"LTC1"_s, u"ltc1"_s},
        {u" \u2028 "_s, u""_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizedAddress(c.typed), c.normalized) << c.typed.toStdString();
    }
}

TEST(Adding, StoresTheTrimmedNameTheNormalisedAddressAndTheWholeSecond) {
    AddressBook book;
    const QDateTime now = noon.addMSecs(900);
    const SavedAddress entry = addTo(
        book, u"  Exchange \t"_s, u" "_s + segwitAddress.toUpper() + u" "_s, Network::kesto, now);

    ASSERT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(book.entries[0], entry);
    EXPECT_FALSE(entry.id.isNull());
    EXPECT_EQ(entry.name, u"Exchange"_s);
    EXPECT_EQ(entry.address, segwitAddress);
    EXPECT_EQ(entry.network, Network::kesto);
    EXPECT_EQ(entry.added, noon);

    EXPECT_NE(addTo(book, u"Shop"_s, legacyAddress).id, entry.id);
    EXPECT_EQ(book.entries[1].address, legacyAddress);
}

TEST(Adding, CutsTimesDownToTheSecondBeforeThem) {
    AddressBook book;
    const QDateTime beforeEpoch = QDateTime::fromMSecsSinceEpoch(-1'500, QTimeZone::utc());
    EXPECT_EQ(addTo(book, u"a"_s, legacyAddress, Network::litecoin, beforeEpoch).added,
              QDateTime::fromSecsSinceEpoch(-2, QTimeZone::utc()));
}

TEST(Adding, RefusesInOrderNameAddressValidatorDuplicateFull) {
    struct Case {
        const char* what;
        QString name;
        QString address;
        Network network;
        QString refusal;
    };
    AddressBook book;
    addTo(book, u"First"_s, segwitAddress, Network::litecoin);
    addTo(book, u"Bridge"_s, legacyAddress, Network::kesto);
    const Case cases[] = {
        {"empty name and address", u""_s, u""_s, Network::litecoin, u"Give the address a name."_s},
        {"long name, bad address", repeated(u"n"_s, 61), u"nonsense"_s, Network::litecoin,
         u"Names can be at most 60 characters."_s},
        {"address of white space", u"x"_s, u" \t\n"_s, Network::litecoin, u"Enter an address."_s},
        {"address the core refuses", u"x"_s, u"nonsense"_s, Network::litecoin,
         u"checksum mismatch: check for a typo"_s},
        {"Litecoin duplicate in capitals", u"x"_s, u"  "_s + segwitAddress.toUpper(),
         Network::litecoin, u"This Litecoin address is already saved as \u201cFirst\u201d."_s},
        {"KESTO duplicate with spaces", u"x"_s, u"\t"_s + legacyAddress + u" "_s, Network::kesto,
         u"This KESTO address is already saved as \u201cBridge\u201d."_s},
    };
    for (const Case& c : cases) {
        AddressBook copy = book;
        EXPECT_EQ(refusalOf([&] { addTo(copy, c.name, c.address, c.network); }), c.refusal)
            << c.what;
        EXPECT_EQ(copy, book) << c.what;
    }
}

TEST(Adding, SavesTheSameAddressOncePerNetwork) {
    AddressBook book;
    addTo(book, u"On Litecoin"_s, segwitAddress, Network::litecoin);
    addTo(book, u"On KESTO"_s, segwitAddress.toUpper(), Network::kesto);
    ASSERT_EQ(book.entries.size(), 2u);
    EXPECT_EQ(book.entries[1].address, segwitAddress);
}

TEST(Adding, PassesTheValidatorsErrorThroughUnchanged) {
    struct Refused : std::exception {};
    AddressBook book;
    QString checked;
    EXPECT_THROW(book.add(u"x"_s, u" "_s + segwitAddress.toUpper(), Network::litecoin, noon,
                          [&](const QString& address) {
                              checked = address;
                              throw Refused();
                          }),
                 Refused);
    EXPECT_EQ(checked, segwitAddress);
    EXPECT_TRUE(book.entries.empty());
}

TEST(Adding, AFullBookRefusesANewAddressButNamesADuplicateFirst) {
    AddressBook book;
    for (int i = 0; i < AddressBook::maxEntries; ++i) {
        // The validator is the book's own business here; the rule under test is the count.
        book.add(u"Entry %1"_s.arg(i), u"address%1"_s.arg(i), Network::litecoin, noon,
                 [](const QString&) {});
    }
    const AddressBook full = book;
    EXPECT_EQ(refusalOf([&] {
                  book.add(u"Again"_s, u"address7"_s, Network::litecoin, noon,
                           [](const QString&) {});
              }),
              u"This Litecoin address is already saved as \u201cEntry 7\u201d."_s);
    EXPECT_EQ(refusalOf([&] { addTo(book, u"New"_s, segwitAddress); }),
              u"The address book is full (200 addresses). Delete one to save another."_s);
    EXPECT_EQ(book, full);
}

TEST(Renaming, ChangesOnlyTheNameOfThatEntry) {
    AddressBook book;
    const SavedAddress first = addTo(book, u"First"_s, segwitAddress);
    const SavedAddress second = addTo(book, u"Second"_s, legacyAddress);

    book.rename(second.id, u"  Renamed\n"_s);
    SavedAddress expected = second;
    expected.name = u"Renamed"_s;
    EXPECT_EQ(book.entries, (std::vector<SavedAddress>{first, expected}));

    book.rename(second.id, u"Renamed"_s);
    book.rename(first.id, u"Renamed"_s);
    EXPECT_EQ(book.entries[0].name, u"Renamed"_s);
}

TEST(Renaming, RefusesABadNameOrAnIdNoLongerThere) {
    AddressBook book;
    const SavedAddress entry = addTo(book, u"First"_s, segwitAddress);
    const AddressBook before = book;
    EXPECT_EQ(refusalOf([&] { book.rename(entry.id, u"\t "_s); }), u"Give the address a name."_s);
    EXPECT_EQ(refusalOf([&] { book.rename(entry.id, repeated(u"\u00e9"_s, 61)); }),
              u"Names can be at most 60 characters."_s);
    EXPECT_EQ(refusalOf([&] { book.rename(QUuid::createUuid(), u"Other"_s); }),
              u"That address is no longer in the address book."_s);
    // The name is tested before the id is looked for.
    EXPECT_EQ(refusalOf([&] { book.rename(QUuid::createUuid(), u""_s); }),
              u"Give the address a name."_s);
    EXPECT_EQ(book, before);
}

TEST(Finding, MatchesTheNormalisedAddressOnTheGivenNetwork) {
    AddressBook book;
    const SavedAddress onKesto = addTo(book, u"K"_s, segwitAddress, Network::kesto);
    const SavedAddress onLitecoin = addTo(book, u"L"_s, segwitAddress, Network::litecoin);
    const SavedAddress legacy = addTo(book, u"Legacy"_s, legacyAddress, Network::litecoin);

    struct Case {
        QString text;
        std::optional<Network> network;
        std::optional<SavedAddress> found;
    };
    const Case cases[] = {
        {u" "_s + segwitAddress.toUpper() + u"\n"_s, Network::litecoin, onLitecoin},
        {segwitAddress, Network::kesto, onKesto},
        {segwitAddress, std::nullopt, onKesto},
        {legacyAddress, std::nullopt, legacy},
        {legacyAddress, Network::kesto, std::nullopt},
        {legacyAddress.toLower(), Network::litecoin, std::nullopt},
        {otherSegwitAddress, std::nullopt, std::nullopt},
        {u" \t\n"_s, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(book.entryMatching(c.text, c.network), c.found) << c.text.toStdString();
    }
}

TEST(Finding, AnEmptyTextFindsNothingEvenInABookWithAnEmptyAddress) {
    AddressBook book;
    book.entries.push_back({QUuid::createUuid(), u"Blank"_s, u""_s, Network::litecoin, noon});
    EXPECT_EQ(book.entryMatching(u"  "_s, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace kesto::test
