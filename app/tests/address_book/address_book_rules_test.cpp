/*
 * Checks the rules for names and addresses, and how the book applies them when an entry is added,
 * renamed or looked up. The first tests call the text helpers for counting, trimming and
 * normalising directly; the later ones look for the same results through add, rename and
 * entryMatching. Adding takes its validator as an argument: addTo hands in the wallet core's
 * decodeAddress, while some tests pass a function of their own. Refusals arrive as a thrown
 * UserError, whose sentence is compared word for word, and a refused change must leave the book as
 * it was.
 */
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

// A whole second, so an entry added at this time keeps it unchanged when add cuts off the
// milliseconds.
const QDateTime noon = QDateTime(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc());

QString repeated(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The sentence that `change` throws, or nothing when it succeeds.
template <class Change>
std::optional<QString> refusalOf(Change change) {
    // Only UserError counts as a refusal. Any other exception passes through and fails the test,
    // so an unexpected error cannot be mistaken for one of the book's sentences.
    try {
        change();
    } catch (const UserError& error) {
        return error.message();
    }
    return std::nullopt;
}

// Adds with the real validator. The address therefore has to be one the core accepts, unless the
// test is after its refusal.
SavedAddress addTo(AddressBook& book, const QString& name, const QString& address,
                   Network network = Network::litecoin, const QDateTime& now = noon) {
    return book.add(name, address, network, now, WalletCore::decodeAddress);
}

TEST(NameRule, CountsCharactersAsTheUserSeesThem) {
    struct Case {
        const char* what;
        QString piece;
    };
    // Each piece is one character to the reader, whatever its length in the QString. The family is
    // three emoji and two joiners, 8 UTF-16 units, so sixty of them have size 480 and still count
    // as 60. A flag is a pair of regional indicators, so a row of 120 of them has to be split two
    // by two.
    const Case cases[] = {
        {"plain letters", QStringLiteral("a")},
        {"a letter and a combining accent", QStringLiteral("e\u0301")},
        {"a precomposed letter", QStringLiteral("\u00e9")},
        {"an emoji with a skin tone", QStringLiteral("\U0001F44D\U0001F3FD")},
        {"a family joined by zero-width joiners",
         QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")},
        {"a flag", QStringLiteral("\U0001F1F8\U0001F1EA")},
        {"a Hangul syllable of jamo", QStringLiteral("\u1100\u1161\u11A8")},
    };
    for (const Case& c : cases) {
        const QString sixty = repeated(c.piece, 60);
        EXPECT_EQ(characterCount(sixty), 60) << c.what;
        // Sixty is the last length allowed and comes back unit for unit: the letter with a
        // combining accent is not turned into the precomposed one. One piece more is refused.
        EXPECT_EQ(AddressBook::validatedName(sixty), sixty) << c.what;
        EXPECT_EQ(refusalOf([&] { AddressBook::validatedName(sixty + c.piece); }),
                  QStringLiteral("Names can be at most 60 characters."))
            << c.what;
        // Cutting 62 characters to 60 has to fall between two pieces. A cut by QString size could
        // leave half an emoji or a letter without its accent.
        EXPECT_EQ(leadingCharacters(sixty + c.piece + c.piece, 60), sixty) << c.what;
    }
}

TEST(NameRule, TrimsSpacesTabsAndLineBreaks) {
    struct Case {
        QString typed;
        std::optional<QString> stored;  // nothing: refused as empty
    };
    // White space here goes beyond ASCII: the no-break, em and ideographic spaces, the next-line
    // character and the line and paragraph separators go too. Only the ends are trimmed, so the
    // two spaces inside "Corner  shop" stay.
    const Case cases[] = {
        {QStringLiteral("  Shop  "), QStringLiteral("Shop")},
        {QStringLiteral("\tShop\u00a0\u2003\u3000"), QStringLiteral("Shop")},
        {QStringLiteral("\n\r\u000b\u000cShop\u0085\u2028\u2029"), QStringLiteral("Shop")},
        {QStringLiteral("Corner  shop"), QStringLiteral("Corner  shop")},
        {QStringLiteral(" \t\u00a0\n"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        // A zero-width space is no white space: it is a character of its own.
        {QStringLiteral("\u200b"), QStringLiteral("\u200b")},
        // Spaces around sixty characters do not count against the limit.
        {QStringLiteral("  ") + repeated(QStringLiteral("x"), 60) + QStringLiteral("  "),
         repeated(QStringLiteral("x"), 60)},
    };
    for (const Case& c : cases) {
        if (c.stored) {
            EXPECT_EQ(AddressBook::validatedName(c.typed), *c.stored) << c.typed.toStdString();
        } else {
            EXPECT_EQ(refusalOf([&] { AddressBook::validatedName(c.typed); }),
                      QStringLiteral("Give the address a name."))
                << c.typed.toStdString();
        }
    }
}

// The trimming alone, without the rules for names: text of nothing but white space gives an empty
// string here, where validatedName refuses it.
TEST(Trimming, RemovesSpacesTabsAndLineBreaksAtBothEnds) {
    struct Case {
        QString text;
        QString trimmed;
    };
    const Case cases[] = {
        {QStringLiteral(" \t\u00a0\u2009a b\u202f\u205f"), QStringLiteral("a b")},
        {QStringLiteral("\na\r\n"), QStringLiteral("a")},
        {QStringLiteral("\u2028 a \u0085\u2029\u000b\u000c"), QStringLiteral("a")},
        {QStringLiteral("\t\n\t"), QStringLiteral("")},
        // Neither a zero-width space nor the Mongolian vowel separator is white space.
        {QStringLiteral("\u200ba\u180e"), QStringLiteral("\u200ba\u180e")},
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
    // The prefix "ltc1" at the very start, in any mix of case, decides whether the text is
    // lower-cased. "LTC2ABC" lacks it and "TLTC1QABC" has it only further in, so both keep their
    // capitals, as does the legacy address, whose Base58 form depends on case. Nothing is
    // validated at this step: the bare "LTC1" is lower-cased as well.
    const Case cases[] = {
        {QStringLiteral("  ") + segwitAddress.toUpper() + QStringLiteral("\n"), segwitAddress},
        {QStringLiteral("Ltc1QHdhvrwe6rgqns8fz28tee0hphr5x7ulw5exv4w"), segwitAddress},
        {QStringLiteral("\t") + legacyAddress + QStringLiteral("\u00a0"), legacyAddress},
        {QStringLiteral("LTC2ABC"), QStringLiteral("LTC2ABC")},
        {QStringLiteral("TLTC1QABC"), QStringLiteral("TLTC1QABC")},
        {QStringLiteral("LTC1"), QStringLiteral("ltc1")},
        {QStringLiteral(" \u2028 "), QStringLiteral("")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizedAddress(c.typed), c.normalized) << c.typed.toStdString();
    }
}

TEST(Adding, StoresTheTrimmedNameTheNormalisedAddressAndTheWholeSecond) {
    AddressBook book;
    // 12:00:00.900, which must be stored as 12:00:00, not rounded up to the next second.
    const QDateTime now = noon.addMSecs(900);
    const SavedAddress entry = addTo(
        book, QStringLiteral("  Exchange \t"),
        QStringLiteral(" ") + segwitAddress.toUpper() + QStringLiteral(" "), Network::kesto, now);

    ASSERT_EQ(book.entries.size(), 1u);
    // What add returns equals what it stored, including the new id, so callers can use the
    // returned entry to rename or find it later.
    EXPECT_EQ(book.entries[0], entry);
    EXPECT_FALSE(entry.id.isNull());
    EXPECT_EQ(entry.name, QStringLiteral("Exchange"));
    EXPECT_EQ(entry.address, segwitAddress);
    EXPECT_EQ(entry.network, Network::kesto);
    EXPECT_EQ(entry.added, noon);

    // A second entry gets an id of its own.
    EXPECT_NE(addTo(book, QStringLiteral("Shop"), legacyAddress).id, entry.id);
    EXPECT_EQ(book.entries[1].address, legacyAddress);
}

TEST(Adding, CutsTimesDownToTheSecondBeforeThem) {
    AddressBook book;
    // One and a half seconds before the epoch lies between -2 and -1. The second before it is -2,
    // whereas integer division of -1500 by 1000 would drop the fraction towards zero and give -1.
    const QDateTime beforeEpoch = QDateTime::fromMSecsSinceEpoch(-1'500, QTimeZone::utc());
    EXPECT_EQ(addTo(book, QStringLiteral("a"), legacyAddress, Network::litecoin, beforeEpoch).added,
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
    addTo(book, QStringLiteral("First"), segwitAddress, Network::litecoin);
    addTo(book, QStringLiteral("Bridge"), legacyAddress, Network::kesto);
    // The first two cases break the rules for name and address at once, and the sentence about the
    // name wins. "nonsense" gets past the book's own check for an empty address and is stopped by
    // the core, whose sentence comes out as it is. The duplicates are typed in capitals or with
    // spaces, so they are only found when the normalised forms are compared, and the sentence
    // names the network and the entry that has the address already.
    const Case cases[] = {
        {"empty name and address", QStringLiteral(""), QStringLiteral(""), Network::litecoin,
         QStringLiteral("Give the address a name.")},
        {"long name, bad address", repeated(QStringLiteral("n"), 61), QStringLiteral("nonsense"),
         Network::litecoin, QStringLiteral("Names can be at most 60 characters.")},
        {"address of white space", QStringLiteral("x"), QStringLiteral(" \t\n"), Network::litecoin,
         QStringLiteral("Enter an address.")},
        {"address the core refuses", QStringLiteral("x"), QStringLiteral("nonsense"),
         Network::litecoin, QStringLiteral("checksum mismatch: check for a typo")},
        {"Litecoin duplicate in capitals", QStringLiteral("x"),
         QStringLiteral("  ") + segwitAddress.toUpper(), Network::litecoin,
         QStringLiteral("This Litecoin address is already saved as \u201cFirst\u201d.")},
        {"KESTO duplicate with spaces", QStringLiteral("x"),
         QStringLiteral("\t") + legacyAddress + QStringLiteral(" "), Network::kesto,
         QStringLiteral("This KESTO address is already saved as \u201cBridge\u201d.")},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the two entries as the common starting point, and
        // comparing it with `book` afterwards shows that the refused add left nothing behind.
        AddressBook copy = book;
        EXPECT_EQ(refusalOf([&] { addTo(copy, c.name, c.address, c.network); }), c.refusal)
            << c.what;
        EXPECT_EQ(copy, book) << c.what;
    }
}

// Address and network together make a duplicate. The capitals are normalised to the very same
// address, so here only the network differs.
TEST(Adding, SavesTheSameAddressOncePerNetwork) {
    AddressBook book;
    addTo(book, QStringLiteral("On Litecoin"), segwitAddress, Network::litecoin);
    addTo(book, QStringLiteral("On KESTO"), segwitAddress.toUpper(), Network::kesto);
    ASSERT_EQ(book.entries.size(), 2u);
    EXPECT_EQ(book.entries[1].address, segwitAddress);
}

TEST(Adding, PassesTheValidatorsErrorThroughUnchanged) {
    // Not a UserError, so add could not pass this test by catching the validator's error and
    // throwing a sentence of its own.
    struct Refused : std::exception {};
    AddressBook book;
    QString checked;
    EXPECT_THROW(book.add(QStringLiteral("x"), QStringLiteral(" ") + segwitAddress.toUpper(),
                          Network::litecoin, noon,
                          [&](const QString& address) {
                              checked = address;
                              throw Refused();
                          }),
                 Refused);
    // The validator is given the normalised address, without the space and in lower case, and not
    // the text as typed.
    EXPECT_EQ(checked, segwitAddress);
    // The validator has its say before anything is stored.
    EXPECT_TRUE(book.entries.empty());
}

TEST(Adding, AFullBookRefusesANewAddressButNamesADuplicateFirst) {
    AddressBook book;
    // Fills the book exactly to its limit, so each of these adds has to succeed. "address0" and
    // the like are no real addresses, which is why the validator accepts anything.
    for (int i = 0; i < AddressBook::maxEntries; ++i) {
        // The validator is the book's own business here; the rule under test is the count.
        book.add(QStringLiteral("Entry %1").arg(i), QStringLiteral("address%1").arg(i),
                 Network::litecoin, noon, [](const QString&) {});
    }
    const AddressBook full = book;
    // Two rules are broken at once, a full book and a known address. The duplicate is named, which
    // tells the user that there is no need to delete anything.
    EXPECT_EQ(refusalOf([&] {
                  book.add(QStringLiteral("Again"), QStringLiteral("address7"), Network::litecoin,
                           noon, [](const QString&) {});
              }),
              QStringLiteral("This Litecoin address is already saved as \u201cEntry 7\u201d."));
    // A valid address not yet in the book, so the number of entries is the only reason left to
    // refuse it.
    EXPECT_EQ(
        refusalOf([&] { addTo(book, QStringLiteral("New"), segwitAddress); }),
        QStringLiteral("The address book is full (200 addresses). Delete one to save another."));
    EXPECT_EQ(book, full);
}

TEST(Renaming, ChangesOnlyTheNameOfThatEntry) {
    AddressBook book;
    const SavedAddress first = addTo(book, QStringLiteral("First"), segwitAddress);
    const SavedAddress second = addTo(book, QStringLiteral("Second"), legacyAddress);

    book.rename(second.id, QStringLiteral("  Renamed\n"));
    // The expected entry is a copy of the old one with only the name replaced, so a change of id,
    // address, network or date would show up. The new name is trimmed as it is when adding.
    SavedAddress expected = second;
    expected.name = QStringLiteral("Renamed");
    EXPECT_EQ(book.entries, (std::vector<SavedAddress>{first, expected}));

    // Neither call may throw: an entry can be given the name it already has, and two entries can
    // share a name. Only addresses have to be unique.
    book.rename(second.id, QStringLiteral("Renamed"));
    book.rename(first.id, QStringLiteral("Renamed"));
    EXPECT_EQ(book.entries[0].name, QStringLiteral("Renamed"));
}

TEST(Renaming, RefusesABadNameOrAnIdNoLongerThere) {
    AddressBook book;
    const SavedAddress entry = addTo(book, QStringLiteral("First"), segwitAddress);
    const AddressBook before = book;
    EXPECT_EQ(refusalOf([&] { book.rename(entry.id, QStringLiteral("\t ")); }),
              QStringLiteral("Give the address a name."));
    EXPECT_EQ(refusalOf([&] { book.rename(entry.id, repeated(QStringLiteral("\u00e9"), 61)); }),
              QStringLiteral("Names can be at most 60 characters."));
    // A fresh random id stands for an entry deleted while the user was still typing its new name.
    EXPECT_EQ(refusalOf([&] { book.rename(QUuid::createUuid(), QStringLiteral("Other")); }),
              QStringLiteral("That address is no longer in the address book."));
    // The name is tested before the id is looked for.
    EXPECT_EQ(refusalOf([&] { book.rename(QUuid::createUuid(), QStringLiteral("")); }),
              QStringLiteral("Give the address a name."));
    EXPECT_EQ(book, before);
}

TEST(Finding, MatchesTheNormalisedAddressOnTheGivenNetwork) {
    AddressBook book;
    // The same address is saved on both networks, with KESTO first in the book. A search without a
    // network has to give this entry.
    const SavedAddress onKesto = addTo(book, QStringLiteral("K"), segwitAddress, Network::kesto);
    const SavedAddress onLitecoin =
        addTo(book, QStringLiteral("L"), segwitAddress, Network::litecoin);
    const SavedAddress legacy =
        addTo(book, QStringLiteral("Legacy"), legacyAddress, Network::litecoin);

    struct Case {
        QString text;
        std::optional<Network> network;
        std::optional<SavedAddress> found;
    };
    // The typed text is normalised before the comparison, so spaces and capitals do not hide a
    // Litecoin segwit address. A legacy address must match in its exact case: in small letters it
    // finds nothing. A given network is binding, with no fallback to the same address on another
    // one.
    const Case cases[] = {
        {QStringLiteral(" ") + segwitAddress.toUpper() + QStringLiteral("\n"), Network::litecoin,
         onLitecoin},
        {segwitAddress, Network::kesto, onKesto},
        {segwitAddress, std::nullopt, onKesto},
        {legacyAddress, std::nullopt, legacy},
        {legacyAddress, Network::kesto, std::nullopt},
        {legacyAddress.toLower(), Network::litecoin, std::nullopt},
        {otherSegwitAddress, std::nullopt, std::nullopt},
        {QStringLiteral(" \t\n"), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(book.entryMatching(c.text, c.network), c.found) << c.text.toStdString();
    }
}

TEST(Finding, AnEmptyTextFindsNothingEvenInABookWithAnEmptyAddress) {
    AddressBook book;
    // Pushed in directly, since add refuses an empty address. The query of two spaces is trimmed
    // to empty text as well, so a plain comparison would find this entry.
    book.entries.push_back({QUuid::createUuid(), QStringLiteral("Blank"), QStringLiteral(""),
                            Network::litecoin, noon});
    EXPECT_EQ(book.entryMatching(QStringLiteral("  "), std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace kesto::test
