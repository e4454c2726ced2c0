#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include "address_book/address_book.h"

namespace kesto {
namespace {

const QString litecoinAddress = QStringLiteral("ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck");
const QString legacyAddress = QStringLiteral("LVuDpNCSSj6pQ7t9Pv6d6sUkLKoqDEVUnJ");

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
    QString path() const { return folder.filePath(QStringLiteral("book/address-book.json")); }

    void write(const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void writeEntries(const QJsonArray& entries) {
        write(QJsonDocument(QJsonObject{{QStringLiteral("entries"), entries}}).toJson());
    }

    QByteArray contents() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
};

TEST_F(AddressBookFile, LivesInTheApplicationFolderOfTheDataLocation) {
    EXPECT_EQ(AddressBook::fileURL(), qEnvironmentVariable("XDG_DATA_HOME") +
                                          QStringLiteral("/org.kesto.Wallet/address-book.json"));
}

TEST_F(AddressBookFile, LoadsEmptyWhenTheFileIsMissingOrNotABook) {
    EXPECT_TRUE(AddressBook::load(path()).entries.empty());
    for (const QByteArray& bytes : {QByteArray("not json"), QByteArray("[]"), QByteArray("{}"),
                                    QByteArray(R"({"entries": {}})"), QByteArray()}) {
        write(bytes);
        EXPECT_TRUE(AddressBook::load(path()).entries.empty()) << bytes.toStdString();
    }
}

TEST_F(AddressBookFile, OneEntryBreakingTheFormatSpoilsTheWholeFile) {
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
        writeEntries({entryJson(QStringLiteral("a"), litecoinAddress), entry});
        EXPECT_TRUE(AddressBook::load(path()).entries.empty())
            << QJsonDocument(entry).toJson().toStdString();
    }
}

TEST_F(AddressBookFile, ReadsEveryFieldOfAnEntry) {
    QJsonObject entry = entryJson(QStringLiteral("Shop"), litecoinAddress, QStringLiteral("kesto"),
                                  QStringLiteral("2025-03-01T15:02:09+01:00"));
    entry.insert(QStringLiteral("id"), QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    entry.insert(QStringLiteral("colour"), QStringLiteral("ignored"));
    writeEntries({entry});

    const AddressBook book = AddressBook::load(path());
    ASSERT_EQ(book.entries.size(), 1u);
    const SavedAddress& saved = book.entries[0];
    EXPECT_EQ(saved.id, QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")));
    EXPECT_EQ(saved.name, "Shop");
    EXPECT_EQ(saved.address, litecoinAddress);
    EXPECT_EQ(saved.network, Network::kesto);
    EXPECT_EQ(saved.added, QDateTime(QDate(2025, 3, 1), QTime(14, 2, 9), Qt::UTC));
}

TEST_F(AddressBookFile, DropsEntriesThatBreakTheRulesAndKeepsTheFile) {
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
    EXPECT_EQ(contents(), before);
}

TEST_F(AddressBookFile, CountsNameCharactersAsTheUserSeesThem) {
    // Sixty letters each with a combining accent: 120 code units, 60 characters.
    QString accented;
    for (int i = 0; i < 60; ++i) accented += QStringLiteral("e\u0301");
    writeEntries({entryJson(accented, litecoinAddress), entryJson(accented + u'e', legacyAddress)});
    const AddressBook book = AddressBook::load(path());
    ASSERT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(book.entries[0].name, accented);
}

TEST_F(AddressBookFile, KeepsTheFirst200Entries) {
    QJsonArray entries;
    for (int i = 0; i < 250; ++i) {
        entries.append(
            entryJson(QStringLiteral("entry %1").arg(i), QStringLiteral("address%1").arg(i)));
    }
    writeEntries(entries);
    const AddressBook book = AddressBook::load(path());
    ASSERT_EQ(book.entries.size(), 200u);
    EXPECT_EQ(book.entries.front().name, "entry 0");
    EXPECT_EQ(book.entries.back().name, "entry 199");
    EXPECT_EQ(QJsonDocument::fromJson(contents())["entries"].toArray().size(), 250);
}

TEST_F(AddressBookFile, SavesPrettySortedJsonThatLoadsBack) {
    const QUuid id = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    AddressBook book;
    book.entries.push_back({id, QStringLiteral("Shop"), litecoinAddress, Network::litecoin,
                            QDateTime(QDate(2025, 3, 1), QTime(14, 2, 9), Qt::UTC)});
    book.save(path());

    const QByteArray text = contents();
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
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("taken/address-book.json"))));
    EXPECT_THROW(book.save(folder.filePath(QStringLiteral("taken/address-book.json"))),
                 AddressBookError);
    EXPECT_EQ(contents(), "{}");
}

TEST(SavedAddress, ComparesNamesAsCanonicallyEquivalentText) {
    const QUuid id = QUuid::createUuid();
    const QDateTime added = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const SavedAddress precomposed{id, QStringLiteral("Caf\u00e9"), legacyAddress,
                                   Network::litecoin, added};
    SavedAddress combining = precomposed;
    combining.name = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(precomposed, combining);
    combining.network = Network::kesto;
    EXPECT_NE(precomposed, combining);
}

TEST(NormalizedAddress, LowerCasesOnlyLitecoinSegwitAddresses) {
    EXPECT_EQ(normalizedAddress(QStringLiteral("  ") + litecoinAddress.toUpper() + u'\n'),
              litecoinAddress);
    EXPECT_EQ(normalizedAddress(u' ' + legacyAddress + u' '), legacyAddress);
    EXPECT_EQ(normalizedAddress(QStringLiteral(" \t ")), QString());
}

}  // namespace
}  // namespace kesto
