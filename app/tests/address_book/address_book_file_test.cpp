/*
 * Tests how the address book is stored: where its file lives, its modes, the JSON it accepts, what
 * loading cleans out and how saving treats a file it can't read. The fixture gives a test its own
 * temporary folder, and its helpers put raw bytes or built entries there for AddressBook::load to
 * read. Two kinds of strictness are pinned: an entry of the wrong format empties the whole book,
 * while a well-formed entry that breaks a content rule is dropped alone. The tests at the end
 * compare values in memory and need no file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/stat.h>

#include "address_book/address_book.h"
#include "support/file_modes.h"

namespace kesto {
namespace {

// The SegWit address means the same in either case and is kept in lower case; the legacy one is
// case-sensitive. The tests use the pair to tell the two treatments apart.
const QString litecoinAddress = QStringLiteral("ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck");
const QString legacyAddress = QStringLiteral("LVuDpNCSSj6pQ7t9Pv6d6sUkLKoqDEVUnJ");

// The defaults make a valid entry, so a test can break one field at a time. The id is new on every
// call, so entries don't clash unless a test sets it.
QJsonObject entryJson(const QString& name, const QString& address,
                      const QString& network = QStringLiteral("litecoin"),
                      const QString& added = QStringLiteral("2025-03-01T14:02:09Z")) {
    return QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("address"), address},
                       {QStringLiteral("network"), network},
                       {QStringLiteral("added"), added}};
}

class AddressBookFile : public ::testing::Test {
  protected:
    // The "book" folder doesn't exist at first, so a save to this path without an earlier write()
    // also has to create the folder.
    QString path() const { return folder.filePath(QStringLiteral("book/address-book.json")); }

    // Replaces the whole file, and closes it on return so that a following load sees all the
    // bytes. A failed ASSERT here ends this helper alone; the calling test goes on.
    void write(const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void writeEntries(const QJsonArray& entries) {
        write(QJsonDocument(QJsonObject{{QStringLiteral("entries"), entries}}).toJson());
    }

    // Gives empty bytes for a file that can't be opened, the same as for an empty file.
    QByteArray contents() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Made anew for each test and deleted with the fixture, so no test sees another's files.
    QTemporaryDir folder;
};

// The expected path starts from XDG_DATA_HOME, so that variable has to be set when the tests run;
// unset, it reads as empty.
TEST_F(AddressBookFile, LivesInTheApplicationFolderOfTheDataLocation) {
    EXPECT_EQ(AddressBook::fileURL(), qEnvironmentVariable("XDG_DATA_HOME") +
                                          QStringLiteral("/org.kesto.Wallet/address-book.json"));
}

// The book holds the user's addresses: its file is 0600 in a 0700 folder from its first byte,
// even with no umask at all, and an older build's wider modes are narrowed at the next save.
TEST_F(AddressBookFile, OnlyTheUserCanReadIt) {
    const QString file = AddressBook::fileURL();
    const QString folder = QFileInfo(file).absolutePath();
    // The first save must create both the folder and the file, so modes left from an earlier run
    // can't satisfy the checks. A folder that isn't there counts as removed.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // With a zero umask a file created with 0666 stays 0666 instead of becoming 0644, so a mode
    // left to the umask would show below.
    const test::Umask open(0);
    AddressBook book;
    book.entries = {{QUuid::createUuid(), QStringLiteral("Shop"), litecoinAddress,
                     Network::litecoin, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)}};
    book.save(file);
    EXPECT_EQ(test::modeOf(folder), S_IFDIR | 0700);
    EXPECT_EQ(test::modeOf(file), S_IFREG | 0600);
    // A failure prints the starting mode in decimal: 0755 appears as 493 and 0644 as 420.
    for (const auto& [folderMode, fileMode] : {std::pair(0755, 0644), std::pair(0777, 0666)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), folderMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), fileMode), 0);
        book.save(file);
        EXPECT_EQ(test::modeOf(folder), S_IFDIR | 0700) << folderMode;
        EXPECT_EQ(test::modeOf(file), S_IFREG | 0600) << fileMode;
    }
    EXPECT_EQ(AddressBook::load(file), book);
    EXPECT_TRUE(QDir(folder).removeRecursively());
}

TEST_F(AddressBookFile, LoadsEmptyWhenTheFileIsMissingOrNotABook) {
    EXPECT_TRUE(AddressBook::load(path()).entries.empty());
    // The last case is a file of no bytes, which differs from the missing file checked above.
    for (const QByteArray& bytes : {QByteArray("not json"), QByteArray("[]"), QByteArray("{}"),
                                    QByteArray(R"({"entries": {}})"), QByteArray()}) {
        write(bytes);
        EXPECT_TRUE(AddressBook::load(path()).entries.empty()) << bytes.toStdString();
    }
}

TEST_F(AddressBookFile, OneEntryBreakingTheFormatSpoilsTheWholeFile) {
    // Each of these breaks a single field: an unknown network, a fraction of a second, a date
    // without its "T" and zone, a malformed id, and a missing date.
    const std::vector<QJsonObject> broken = {
        entryJson(QStringLiteral("b"), legacyAddress, QStringLiteral("bitcoin")),
        entryJson(QStringLiteral("b"), legacyAddress, QStringLiteral("litecoin"),
                  QStringLiteral("2025-03-01T14:02:09.5Z")),
        entryJson(QStringLiteral("b"), legacyAddress, QStringLiteral("litecoin"),
                  QStringLiteral("2025-03-01 14:02:09")),
        [] {
            QJsonObject entry = entryJson(QStringLiteral("b"), legacyAddress);
            entry.insert(QStringLiteral("id"), QStringLiteral("not-a-uuid"));
            return entry;
        }(),
        [] {
            QJsonObject entry = entryJson(QStringLiteral("b"), legacyAddress);
            entry.remove(QStringLiteral("added"));
            return entry;
        }(),
    };
    for (const QJsonObject& entry : broken) {
        // The first entry is valid, so an empty book shows that the whole file was refused and not
        // just the broken entry dropped.
        writeEntries({entryJson(QStringLiteral("a"), litecoinAddress), entry});
        EXPECT_TRUE(AddressBook::load(path()).entries.empty())
            << QJsonDocument(entry).toJson().toStdString();
    }
}

TEST_F(AddressBookFile, RefusesEachKeyMissingOrOfTheWrongKind) {
    const QStringList keys = {"added", "address", "id", "name", "network"};
    for (const QString& key : keys) {
        // Undefined stands for the missing key and is handled by removing it; the default
        // QJsonValue is a JSON null. All five kinds are tried on every key.
        for (const QJsonValue& value :
             {QJsonValue(QJsonValue::Undefined), QJsonValue(), QJsonValue(7), QJsonValue(true),
              QJsonValue(QJsonArray())}) {
            QJsonObject entry = entryJson(QStringLiteral("b"), legacyAddress);
            if (value.isUndefined()) {
                entry.remove(key);
            } else {
                entry.insert(key, value);
            }
            writeEntries({entryJson(QStringLiteral("a"), litecoinAddress), entry});
            EXPECT_TRUE(AddressBook::load(path()).entries.empty())
                << QJsonDocument(entry).toJson().toStdString();
        }
    }
    // Here the list itself is wrong: an element that is no object, a null in place of the list,
    // and no "entries" key at all.
    for (const QByteArray& bytes :
         {QByteArray(R"({"entries": [1]})"), QByteArray(R"({"entries": null})"),
          QByteArray(R"({"book": []})")}) {
        write(bytes);
        EXPECT_TRUE(AddressBook::load(path()).entries.empty()) << bytes.toStdString();
    }
}

TEST_F(AddressBookFile, ReadsOnlyTheInternetFormsOfIdsDatesAndNetworks) {
    struct Case {
        QString key;
        QString value;
        bool read;
    };
    // The near misses matter most: a lenient parser would take a braced id, "+0100" or a date
    // without a zone. Some values have the right shape but name no real time: 2025 is not a leap
    // year, so February 29 fails. The two accepted offsets name the same moment as the "Z" form:
    // 15:02:09 less one hour and 09:32:09 plus four and a half are both 14:02:09.
    const Case cases[] = {
        {"id", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true},
        {"id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {"id", "{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}", false},
        {"id", "e621e1f8c36c495a93fc0c247a3e6e5f", false},
        {"id", "e621e1f8-c36c-495a-93fc-0c247a3e6e5", false},
        {"id", "g621e1f8-c36c-495a-93fc-0c247a3e6e5f", false},
        {"id", "", false},
        {"added", "2025-03-01T14:02:09Z", true},
        {"added", "2025-03-01T15:02:09+01:00", true},
        {"added", "2025-03-01T09:32:09-04:30", true},
        {"added", "2025-03-01T14:02:09.000Z", false},
        {"added", "2025-03-01T14:02:09,5Z", false},
        {"added", "2025-03-01T14:02Z", false},
        {"added", "2025-03-01T14:02:09", false},
        {"added", "2025-03-01T14:02:09+0100", false},
        {"added", "2025-03-01T14:02:09+01", false},
        {"added", "2025-03-01 14:02:09Z", false},
        {"added", "20250301T140209Z", false},
        {"added", "2025-03-01", false},
        {"added", " 2025-03-01T14:02:09Z", false},
        {"added", "2025-13-01T14:02:09Z", false},
        {"added", "2025-02-29T14:02:09Z", false},
        {"added", "2025-03-01T24:00:00Z", false},
        {"added", "2025-03-01T14:60:09Z", false},
        {"added", "2025-03-01T14:02:09+24:00", false},
        {"added", "1741x37729", false},
        {"network", "kesto", true},
        {"network", "Litecoin", false},
        {"network", "KESTO", false},
        {"network", "bitcoin", false},
        {"network", "", false},
    };
    for (const Case& c : cases) {
        QJsonObject entry = entryJson(QStringLiteral("b"), legacyAddress);
        entry.insert(c.key, c.value);
        // The entry stands alone, so the size is 1 or 0. This can't tell a refused file from a
        // dropped entry; the tests with a valid first entry do that.
        writeEntries({entry});
        EXPECT_EQ(AddressBook::load(path()).entries.size(), c.read ? 1u : 0u)
            << c.key.toStdString() << ": " << c.value.toStdString();
    }
}

TEST_F(AddressBookFile, ReadsEveryFieldOfAnEntry) {
    QJsonObject entry = entryJson(QStringLiteral("Shop"), litecoinAddress, QStringLiteral("kesto"),
                                  QStringLiteral("2025-03-01T15:02:09+01:00"));
    entry.insert(QStringLiteral("id"), QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    // An unknown key must be passed over without spoiling the file, unlike a missing known one.
    entry.insert(QStringLiteral("colour"), QStringLiteral("ignored"));
    writeEntries({entry});

    const AddressBook book = AddressBook::load(path());
    ASSERT_EQ(book.entries.size(), 1u);
    const SavedAddress& saved = book.entries[0];
    EXPECT_EQ(saved.id, QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")));
    EXPECT_EQ(saved.name, "Shop");
    EXPECT_EQ(saved.address, litecoinAddress);
    EXPECT_EQ(saved.network, Network::kesto);
    // QDateTime compares moments, so 15:02:09+01:00 equals 14:02:09 UTC whichever zone the loaded
    // value is held in.
    EXPECT_EQ(saved.added, QDateTime(QDate(2025, 3, 1), QTime(14, 2, 9), Qt::UTC));
}

TEST_F(AddressBookFile, DropsEntriesThatBreakTheRulesAndKeepsTheFile) {
    // The 61 letters are one over the limit of 60. The repeat of the first address on the same
    // network goes and the earlier entry stays, while the same address on another network is no
    // repeat. The last entry survives although dropped entries before it carry the same legacy
    // address, so a dropped entry must not count when repeats are looked for.
    writeEntries({
        entryJson(QStringLiteral("kept"), litecoinAddress),
        entryJson(QStringLiteral("trailing space "), legacyAddress),
        entryJson(QStringLiteral("   "), legacyAddress),
        entryJson(QString(61, u'n'), legacyAddress),
        entryJson(QStringLiteral("upper case"), litecoinAddress.toUpper()),
        entryJson(QStringLiteral("padded"), u' ' + legacyAddress),
        entryJson(QStringLiteral("empty"), QString()),
        entryJson(QStringLiteral("same network, same address"), litecoinAddress),
        entryJson(QStringLiteral("other network"), litecoinAddress, QStringLiteral("kesto")),
        entryJson(QStringLiteral("legacy keeps its case"), legacyAddress),
    });
    const QByteArray before = contents();

    std::vector<QString> names;
    for (const SavedAddress& entry : AddressBook::load(path()).entries) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<QString>{"kept", "other network", "legacy keeps its case"}));
    // Loading cleans the book in memory and must not write the result back.
    EXPECT_EQ(contents(), before);
}

TEST_F(AddressBookFile, CountsNameCharactersAsTheUserSeesThem) {
    // Sixty letters each with a combining accent: 120 code units, 60 characters.
    QString accented;
    for (int i = 0; i < 60; ++i) accented += QStringLiteral("e\u0301");
    // The second name has one letter more, 61 characters, and is dropped. Its address differs from
    // the first, so the length is the reason and not a repeat.
    writeEntries({entryJson(accented, litecoinAddress), entryJson(accented + u'e', legacyAddress)});
    const AddressBook book = AddressBook::load(path());
    ASSERT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(book.entries[0].name, accented);
}

TEST_F(AddressBookFile, KeepsTheFirst200Entries) {
    QJsonArray entries;
    for (int i = 0; i < 250; ++i) {
        // Loading doesn't check that an address is real, so made-up ones do. They must differ, or
        // the rule on repeats would shrink the list before the limit does.
        entries.append(
            entryJson(QStringLiteral("entry %1").arg(i), QStringLiteral("address%1").arg(i)));
    }
    writeEntries(entries);
    const AddressBook book = AddressBook::load(path());
    ASSERT_EQ(book.entries.size(), 200u);
    EXPECT_EQ(book.entries.front().name, "entry 0");
    EXPECT_EQ(book.entries.back().name, "entry 199");
    // The 50 entries past the limit are still in the file after loading.
    EXPECT_EQ(QJsonDocument::fromJson(contents())["entries"].toArray().size(), 250);
}

TEST_F(AddressBookFile, SavesPrettySortedJsonThatLoadsBack) {
    const QUuid id = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    AddressBook book;
    book.entries.push_back({id, QStringLiteral("Shop"), litecoinAddress, Network::litecoin,
                            QDateTime(QDate(2025, 3, 1), QTime(14, 2, 9), Qt::UTC)});
    book.save(path());

    const QByteArray text = contents();
    // Pins the form on disk: four spaces per level, keys in alphabetical order, the id in upper
    // case, and the date in UTC with whole seconds. Changing any of these changes users' files.
    EXPECT_TRUE(
        text.contains("\n        {\n            \"added\": \"2025-03-01T14:02:09Z\",\n"
                      "            \"address\": \"" +
                      litecoinAddress.toUtf8() +
                      "\",\n"
                      "            \"id\": \"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\n"
                      "            \"name\": \"Shop\",\n"
                      "            \"network\": \"litecoin\"\n"))
        << text.toStdString();
    EXPECT_EQ(AddressBook::load(path()), book);
}

TEST_F(AddressBookFile, AFailedSaveThrows) {
    write("{}");
    AddressBook book;
    // The folder can't be made where a file stands, and a file can't replace a folder.
    EXPECT_THROW(book.save(path() + QStringLiteral("/address-book.json")), AddressBookError);
    // Makes a folder under the very name the save wants for its file.
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("taken/address-book.json"))));
    EXPECT_THROW(book.save(folder.filePath(QStringLiteral("taken/address-book.json"))),
                 AddressBookError);
    // The first attempt used this file as if it were a folder; it must come through unchanged.
    EXPECT_EQ(contents(), "{}");
}

// An unreadable file loads as an empty book; saving that book must not destroy what the
// file held.
TEST_F(AddressBookFile, MovesAnUnreadableFileAsideBeforeTheFirstSave) {
    // Valid JSON whose entry lacks "added", so the format check refuses it just like damaged text.
    QJsonObject newer = entryJson(QStringLiteral("From a newer version"), litecoinAddress);
    newer.remove(QStringLiteral("added"));
    newer.insert(QStringLiteral("created"), 1741000000);
    const QByteArray unreadable[] = {
        QByteArray("{\"entries\": [{\"name\": \"Damaged"),
        QJsonDocument(QJsonObject{{QStringLiteral("version"), 2},
                                  {QStringLiteral("entries"), QJsonArray{newer}}})
            .toJson(),
        QByteArray("\xff\xfe not text"),
    };
    const QString aside = path() + QStringLiteral(".unreadable");
    for (const QByteArray& bytes : unreadable) {
        write(bytes);
        AddressBook book = AddressBook::load(path());
        ASSERT_TRUE(book.entries.empty());
        book.add(QStringLiteral("New"), legacyAddress, Network::litecoin,
                 QDateTime::currentDateTimeUtc(), [](const QString&) {});
        book.save(path());

        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Each round must leave its own bytes here, so the file moved aside in the round before is
        // replaced by the newer one.
        EXPECT_EQ(kept.readAll(), bytes);
        EXPECT_EQ(AddressBook::load(path()), book);
    }

    // Once the file reads again, later saves replace it and leave the moved file alone.
    AddressBook book = AddressBook::load(path());
    book.entries.clear();
    book.save(path());
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // These are the bytes of the last round: a save over a readable file moves nothing.
    EXPECT_EQ(kept.readAll(), unreadable[2]);
    EXPECT_TRUE(AddressBook::load(path()).entries.empty());
}

TEST_F(AddressBookFile, MovesAsideAFileThatCannotBeOpened) {
    write(QJsonDocument(QJsonObject{{QStringLiteral("entries"),
                                     QJsonArray{entryJson(QStringLiteral("a"), legacyAddress)}}})
              .toJson());
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::Permissions()));
    // A process such as root's opens the file whatever its mode, and the case can't then be
    // produced.
    if (QFile(path()).open(QIODevice::ReadOnly)) GTEST_SKIP() << "running with every permission";
    // This book was never loaded from the file, so the save can't rely on an earlier load to know
    // that the file is unreadable. Moving it needs rights on the folder, not on the file.
    AddressBook().save(path());
    EXPECT_TRUE(QFileInfo::exists(path() + QStringLiteral(".unreadable")));
    EXPECT_TRUE(AddressBook::load(path()).entries.empty());
}

TEST_F(AddressBookFile, LeavesNoMovedFileForAMissingOrReadableFile) {
    AddressBook().save(path());
    // Entries the cleaning drops still make a readable file: the next save replaces it.
    writeEntries({entryJson(QStringLiteral("trailing space "), legacyAddress)});
    AddressBook().save(path());
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".unreadable")));
    // The dropped entry is gone for good once the cleaned book is saved.
    EXPECT_EQ(QJsonDocument::fromJson(contents())["entries"].toArray().size(), 0);
}

TEST_F(AddressBookFile, SavesNothingWhenTheUnreadableFileCannotBeMovedAside) {
    write("damaged");
    // A folder that isn't empty holds the name for the moved file, so a rename can't replace it.
    ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral(".unreadable/in the way")));
    EXPECT_THROW(AddressBook().save(path()), AddressBookError);
    // The move has to succeed before anything is written, or the old contents would be lost.
    EXPECT_EQ(contents(), "damaged");
}

// Two entries with one id would both go when the user deletes either of them.
TEST_F(AddressBookFile, GivesEachLaterEntryWithARepeatedIdANewOne) {
    const QString id = QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    QJsonArray entries;
    for (const QString& address : {litecoinAddress, legacyAddress, QStringLiteral("Mthird")}) {
        QJsonObject entry = entryJson(QStringLiteral("named"), address);
        // The middle entry has the id in upper case, so repeats must be found by the id's value
        // and not its text.
        entry.insert(QStringLiteral("id"), address == legacyAddress ? id.toUpper() : id);
        entries.append(entry);
    }
    writeEntries(entries);

    AddressBook book = AddressBook::load(path());
    ASSERT_EQ(book.entries.size(), 3u);
    EXPECT_EQ(book.entries[0].id, QUuid::fromString(id));
    EXPECT_NE(book.entries[1].id, book.entries[0].id);
    EXPECT_NE(book.entries[2].id, book.entries[0].id);
    EXPECT_NE(book.entries[2].id, book.entries[1].id);

    // The saved ids are all different, so the next load has no repeat to replace and gives an
    // equal book.
    book.save(path());
    EXPECT_EQ(AddressBook::load(path()), book);

    const QUuid second = book.entries[1].id;
    // With the ids made different, deleting the second entry leaves the first and third.
    std::erase_if(book.entries, [&](const SavedAddress& entry) { return entry.matchesID(second); });
    ASSERT_EQ(book.entries.size(), 2u);
    EXPECT_EQ(book.entries[0].address, litecoinAddress);
    EXPECT_EQ(book.entries[1].address, QStringLiteral("Mthird"));
}

TEST_F(AddressBookFile, WritesWhatItReadsBackEqual) {
    AddressBook book;
    // The file holds whole seconds, so these 750 milliseconds must not make the book differ from
    // what is read back.
    const QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(14, 2, 9, 750), Qt::UTC);
    // The name covers accents, an emoji of two code points, and the quotes and backslash that JSON
    // escapes. The address goes in as upper case, and since loading drops such an entry, adding
    // must have normalized it for the books to be equal.
    book.add(QStringLiteral("Caf\u00e9 \U0001F44D\U0001F3FD \u201cquoted\u201d \\ \"x\""),
             litecoinAddress.toUpper(), Network::kesto, now, [](const QString&) {});
    book.add(QStringLiteral("Shop"), legacyAddress, Network::litecoin, now.addYears(-30),
             [](const QString&) {});
    // A name may repeat, and this address is already in the book for the other network, so neither
    // makes it a duplicate.
    book.add(QStringLiteral("Shop"), litecoinAddress, Network::litecoin, now.addDays(1),
             [](const QString&) {});
    book.save(path());
    EXPECT_EQ(AddressBook::load(path()), book);
    book.save(path());
    EXPECT_EQ(AddressBook::load(path()), book);
}

TEST(SavedAddress, ComparesNamesAsCanonicallyEquivalentText) {
    const QUuid id = QUuid::createUuid();
    const QDateTime added = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const SavedAddress precomposed{id, QStringLiteral("Caf\u00e9"), legacyAddress,
                                   Network::litecoin, added};
    SavedAddress combining = precomposed;
    // The same visible name with its accent as a separate code point, so comparing code units
    // would call the two different.
    combining.name = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(precomposed, combining);
    // Equivalent names don't make entries equal by themselves; the network still counts.
    combining.network = Network::kesto;
    EXPECT_NE(precomposed, combining);
}

TEST(NormalizedAddress, LowerCasesOnlyLitecoinSegwitAddresses) {
    EXPECT_EQ(normalizedAddress(QStringLiteral("  ") + litecoinAddress.toUpper() + u'\n'),
              litecoinAddress);
    // Lower-casing a legacy address would turn it into different text, so its surrounding spaces
    // go and its letters stay.
    EXPECT_EQ(normalizedAddress(u' ' + legacyAddress + u' '), legacyAddress);
    EXPECT_EQ(normalizedAddress(QStringLiteral(" \t ")), QString());
}

}  // namespace
}  // namespace kesto
