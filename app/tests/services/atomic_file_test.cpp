/*
 * Exercises replaceFile and removeInterruptedWrites against real files in a temporary folder.
 * replaceFile returns nothing on success and the system's error text on failure, and the tests
 * then look at the contents, the mode and the full list of names, since a leftover temporary file
 * would show up there. The fixture gives each test a fresh folder, so names from one test can't
 * disturb another.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <optional>

#include "services/atomic_file.h"
#include "support/file_modes.h"
#include "support/file_size_limit.h"

namespace kesto::test {
namespace {

class AtomicFile : public ::testing::Test {
  protected:
    QString pathOf(const QString& name) const { return folder.filePath(name); }

    // A file that can't be opened reads as empty, so comparisons should expect nonempty contents
    // to be conclusive.
    static QByteArray contentsOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A failed ASSERT here returns from this helper only; the calling test goes on.
    void write(const QString& name, const QByteArray& contents) const {
        QFile file(pathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(contents), contents.size());
    }

    // Every name in the folder, hidden ones too.
    QStringList names() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    QTemporaryDir folder;
};

TEST_F(AtomicFile, WritesANewFileOnlyItsOwnerCanRead) {
    // With nothing masked, a file created with ordinary permissions would be open to everyone, so
    // the 0600 below must come from replaceFile itself and not from the environment.
    const Umask open(0);
    const QString path = pathOf(QStringLiteral("book.json"));
    EXPECT_EQ(replaceFile(path, "{}\n"), std::nullopt);
    EXPECT_EQ(contentsOf(path), "{}\n");
    EXPECT_EQ(modeOf(path), S_IFREG | 0600);
    EXPECT_EQ(names(), QStringList{QStringLiteral("book.json")});
}

// A write that fails part-way, as on a full disk, leaves the old file as it was and no
// temporary file beside it, and says why.
TEST_F(AtomicFile, AWriteCutShortKeepsTheOldFile) {
    const QByteArray old(200, 'o');
    write(QStringLiteral("book.json"), old);
    const QByteArray longer(4096, 'n');
    std::optional<QString> failure;
    {
        const FileSizeLimit full(100);
        failure = replaceFile(pathOf(QStringLiteral("book.json")), longer);
    }
    EXPECT_EQ(failure, QStringLiteral("File too large"));
    EXPECT_EQ(contentsOf(pathOf(QStringLiteral("book.json"))), old);
    EXPECT_EQ(names(), QStringList{QStringLiteral("book.json")});
}

// A directory at the target lets the temporary file be written but makes the final rename fail, so
// the cleanup after a complete write is tested. In the second case the folder is missing, and the
// failure comes before there is anything to rename.
TEST_F(AtomicFile, AFailedRenameKeepsWhatStandsThereAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("book.json")));
    EXPECT_EQ(replaceFile(pathOf(QStringLiteral("book.json")), "{}"),
              QStringLiteral("Is a directory"));
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("book.json"))).isDir());
    EXPECT_EQ(names(), QStringList{QStringLiteral("book.json")});

    EXPECT_EQ(replaceFile(pathOf(QStringLiteral("missing/book.json")), "{}"),
              QStringLiteral("No such file or directory"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("book.json")});
}

// A link in the file's place is replaced by the file; what it pointed at is not written.
TEST_F(AtomicFile, ReplacesALinkInsteadOfWritingThroughIt) {
    write(QStringLiteral("elsewhere"), "theirs");
    const QString path = pathOf(QStringLiteral("book.json"));
    ASSERT_TRUE(QFile::link(pathOf(QStringLiteral("elsewhere")), path));
    EXPECT_EQ(replaceFile(path, "mine"), std::nullopt);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(contentsOf(path), "mine");
    EXPECT_EQ(contentsOf(pathOf(QStringLiteral("elsewhere"))), "theirs");
}

// Two versions of the same size written at once still differ in their dates, so that a reader
// that compares size and date sees the second.
TEST_F(AtomicFile, EachVersionIsDatedAfterTheOneItReplaces) {
    const QString path = pathOf(QStringLiteral("settings.ini"));
    // A new QFileInfo is made for each reading because an existing one may return cached dates.
    const auto modified = [&] { return QFileInfo(path).lastModified(); };
    ASSERT_EQ(replaceFile(path, "unit=ltc"), std::nullopt);
    // All these contents are eight bytes long, so size can't tell the versions apart and the date
    // has to move forward even when the writes fall within one clock tick.
    for (const char* contents : {"unit=usd", "unit=ltc", "unit=usd"}) {
        const QDateTime before = modified();
        ASSERT_EQ(replaceFile(path, contents), std::nullopt);
        EXPECT_GT(modified(), before) << contents;
    }
}

TEST_F(AtomicFile, AtStartRemovesOnlyTheTemporaryFilesOfItsOwnFile) {
    // A temporary name is the file's own name, with at most one dot in front, followed by a dot
    // and exactly six ASCII letters or digits.
    const QStringList leftovers{
        QStringLiteral(".book.json.Ab12Cd"),
        QStringLiteral("book.json.zzzzzz"),
    };
    // Each of these misses that pattern in some way: a longer or shorter ending, a sixth character
    // outside ASCII, a second leading dot, or another base name. book-json shows that the dot in
    // the file name must be matched literally, not as a wildcard.
    const QStringList kept{
        QStringLiteral(".book.json.unreadable"), QStringLiteral("book.json"),
        QStringLiteral("book.json.lock"),        QStringLiteral("book.json.unreadable"),
        QStringLiteral(".other.json.Ab12Cd"),    QStringLiteral("book.json.Ab12C"),
        QStringLiteral("book-json.Ab12Cd"),      QStringLiteral("xbook.json.Ab12Cd"),
        QStringLiteral("book.json.Ab12C\u00e9"), QStringLiteral("..book.json.Ab12Cd"),
    };
    for (const QString& name : leftovers + kept) write(name, "x");
    removeInterruptedWrites(pathOf(QStringLiteral("book.json")));
    QStringList expected = kept;
    // names() lists in name order, so the expected list needs the same order.
    expected.sort();
    EXPECT_EQ(names(), expected);
}

}  // namespace
}  // namespace kesto::test
