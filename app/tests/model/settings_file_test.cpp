#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <vector>

#include "record_samples.h"
#include "support/file_modes.h"
#include "support/file_size_limit.h"
#include "support/model_test.h"

// The settings file, written by QSettings beside it and put in place by the checked writer.

namespace kesto::test {
namespace {

using Values = std::map<QString, QVariant>;

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Values readBack(const QString& path) {
    const QSettings settings(path, QSettings::IniFormat);
    Values values;
    for (const QString& key : settings.allKeys()) values[key] = settings.value(key);
    return values;
}

// The keys and texts that reach the file: the model's own, lists of records, and what a hand
// or another build may have put there.
const Values awkwardValues{
    {QStringLiteral("address"), QStringLiteral("ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck")},
    {QStringLiteral("server"), QStringLiteral("https://bridge.example:8443/api?a=1&b=2,3;x")},
    {QStringLiteral("outgoing.ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck"),
     QByteArray(R"([{"to":"Café \"Nord\", Zürich","txid":"ab","time":-60.5,"spent":[]}])")},
    {QStringLiteral("withdrawals.LaMT348PWRnrqeeWArpwQPbuanpXDZGEUz.unreadable"),
     QByteArray("[{\"a\":1}\n\t\\ \x7f\xff\x01\x00z]", 19)},
    {QStringLiteral("quotes"), QStringLiteral("say \"yes\", \\ no; a=b")},
    {QStringLiteral(" spaced key "), QStringLiteral(" spaced value ")},
    {QStringLiteral("ключ.名前"), QStringLiteral("значение 名前 😀 €")},
    {QStringLiteral("at"), QStringLiteral("@ByteArray(not bytes)")},
    {QStringLiteral("control"), QStringLiteral("a\tb\nc\rd\ae\bf\fg\vh\x01i\x1f")},
    {QStringLiteral("nul"), QString::fromUtf16(u"a\0"
                                               u"1f",
                                               4)},
    {QStringLiteral("empty"), QString()},
    {QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b, c")}},
    {QStringLiteral("no list"), QStringList{}},
    {QStringLiteral("nothing"), QVariant()},
    {QStringLiteral("group/inner/key"), QStringLiteral("in a section")},
    {QStringLiteral("General/key"), QStringLiteral("in a section called General")},
    {QStringLiteral("Zeta/key"), QByteArray("bytes")},
};

class SettingsFile : public ModelTest {
  protected:
    static QString fileName() { return openSettings()->fileName(); }

    static QStringList namesBeside(const QString& path) {
        return QDir(QFileInfo(path).path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }
};

// What QSettings itself writes for the same values is what the program writes, byte for byte,
// and QSettings reads it back as the values given.
TEST_F(SettingsFile, IsWhatQSettingsWritesAndReadsBack) {
    QTemporaryDir folder;
    const QString byQt = folder.filePath(QStringLiteral("qt.ini"));
    {
        QSettings settings(byQt, QSettings::IniFormat);
        for (const auto& [key, value] : awkwardValues) settings.setValue(key, value);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    std::vector<SettingChange> changes;
    for (const auto& [key, value] : awkwardValues) changes.push_back({key, value});
    ASSERT_TRUE(storeSettings(changes));
    EXPECT_EQ(contentsOf(fileName()).toStdString(), contentsOf(byQt).toStdString());
    EXPECT_EQ(modeOf(fileName()), S_IFREG | 0600);

    const Values read = readBack(fileName());
    ASSERT_EQ(read.size(), awkwardValues.size());
    for (const auto& [key, value] : awkwardValues) {
        // An empty list reads back as no value, as QSettings writes it.
        const QVariant expected =
            value.metaType().id() == QMetaType::QStringList && value.toStringList().isEmpty()
                ? QVariant()
                : value;
        const auto at = read.find(key);
        ASSERT_NE(at, read.end()) << key.toStdString();
        EXPECT_EQ(at->second, expected)
            << key.toStdString() << ": " << at->second.toString().toStdString();
    }
}

// A key this build doesn't know, and a section, stay as they were when the program writes.
TEST_F(SettingsFile, KeepsEveryOtherKeyWhenOneChanges) {
    {
        QSettings byHand(fileName(), QSettings::IniFormat);
        byHand.setValue(QStringLiteral("window/geometry"), QByteArray("\x01\x02", 2));
        byHand.setValue(QStringLiteral("later.build"), QStringList{"a", "b"});
        byHand.sync();
    }
    const Values before = readBack(fileName());
    ASSERT_TRUE(storeSettings({{QStringLiteral("address"), QVariant(ownAddress)}}));
    Values expected = before;
    expected[QStringLiteral("address")] = ownAddress;
    EXPECT_EQ(readBack(fileName()), expected);
    EXPECT_EQ(stored(QStringLiteral("address")).toString(), ownAddress);

    ASSERT_TRUE(storeSettings({{QStringLiteral("address"), std::nullopt}}));
    EXPECT_EQ(readBack(fileName()), before);
}

// Settings files restored as links are replaced by the program's own file: what the link
// pointed at is never written.
TEST_F(SettingsFile, ReplacesALinkInsteadOfWritingThroughIt) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("shared.ini"));
    {
        QSettings shared(target, QSettings::IniFormat);
        shared.setValue(QStringLiteral("amountUnit"), QStringLiteral("usd"));
    }
    const QByteArray theirs = contentsOf(target);
    const mode_t theirMode = modeOf(target);
    const QString file = fileName();
    QFile::remove(file);
    ASSERT_TRUE(QFile::link(target, file));
    // Reading narrows nothing through the link.
    EXPECT_EQ(stored(QStringLiteral("amountUnit")).toString(), QStringLiteral("usd"));
    EXPECT_EQ(modeOf(target), theirMode);

    ASSERT_TRUE(storeSettings({{QStringLiteral("address"), QVariant(ownAddress)}}));
    EXPECT_FALSE(QFileInfo(fileName()).isSymLink());
    EXPECT_EQ(modeOf(fileName()), S_IFREG | 0600);
    EXPECT_EQ(contentsOf(target), theirs);
    EXPECT_EQ(stored(QStringLiteral("amountUnit")).toString(), QStringLiteral("usd"));
    EXPECT_EQ(stored(QStringLiteral("address")).toString(), ownAddress);
}

// On a full disk nothing of the settings is lost: the wallet's address and its records stay
// in the file, the write says it failed, and no temporary file is left.
TEST_F(SettingsFile, AFullDiskKeepsTheWholeOldFile) {
    holdWallet();
    AppModel& m = startModel();
    ModelAccess(m).setOutgoing({sampleOutgoing(1, clock.now())});
    ASSERT_TRUE(ModelAccess(m).saveOutgoing());
    const QByteArray before = contentsOf(fileName());
    const QStringList namesBefore = namesBeside(fileName());

    ModelAccess(m).setOutgoing({sampleOutgoing(2, clock.now()), sampleOutgoing(1, clock.now())});
    ModelAccess(m).setWithdrawals({sampleWithdrawal(3, clock.now())});
    {
        const FileSizeLimit full(64);
        EXPECT_FALSE(ModelAccess(m).saveOutgoing());
        EXPECT_FALSE(ModelAccess(m).saveWithdrawals());
        EXPECT_FALSE(storeSettings({{QStringLiteral("amountUnit"), QVariant("usd")}}));
    }
    EXPECT_EQ(contentsOf(fileName()), before);
    EXPECT_EQ(namesBeside(fileName()), namesBefore);
    EXPECT_EQ(stored(QStringLiteral("address")).toString(), ownAddress);
    EXPECT_EQ(
        QJsonDocument::fromJson(stored(settingsTable.outgoing.prefix + ownAddress).toByteArray())
            .array()
            .size(),
        1);

    // The next write that fits holds the list as the model has it.
    EXPECT_TRUE(ModelAccess(m).saveOutgoing());
    EXPECT_EQ(
        QJsonDocument::fromJson(stored(settingsTable.outgoing.prefix + ownAddress).toByteArray())
            .array()
            .size(),
        2);
}

// A full disk that lets QSettings' save end early without a failure (its writes cut short past
// the first hundred bytes or so): the file and its records stay as they were.
TEST_F(SettingsFile, ASaveCutShortIsNotPutInPlace) {
    store(QStringLiteral("address"), ownAddress);
    store(settingsTable.withdrawals.prefix + ownAddress, QByteArray(300, 'w'));
    const QByteArray before = contentsOf(fileName());
    const QStringList namesBefore = namesBeside(fileName());
    {
        const FileSizeLimit full(static_cast<rlim_t>(before.size()) + 16);
        EXPECT_FALSE(
            storeSettings({{settingsTable.outgoing.prefix + ownAddress, QByteArray(400, 'x')}}));
    }
    EXPECT_EQ(contentsOf(fileName()), before);
    EXPECT_EQ(namesBeside(fileName()), namesBefore);
    EXPECT_EQ(stored(QStringLiteral("address")).toString(), ownAddress);
}

}  // namespace
}  // namespace kesto::test
