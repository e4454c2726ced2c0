/*
 * Builds small SQLite databases in a temporary folder, passes them to walletdat::load and checks
 * either the exact error or the loaded fields. The tests go from what the table holds, through
 * damaged bytes, locks and result codes, to write-ahead logs and unusual paths. Databases are
 * mostly made through a connection that is closed before load runs; the tests for a wallet in use
 * keep theirs open on purpose. Where reading must leave no trace, folder_state is taken before and
 * after the load and compared.
 */
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bdb/fixture_files.h"
#include "storage/load.h"
#include "storage/sqlite_reader.h"
#include "storage/temp_folder.h"

namespace {

using walletdat::load;
using walletdat::WalletNetwork;
using walletdat::error::Error;

// A connection of the test's own, for making databases and holding locks.
class Database {
  public:
    // Opens the file, creating it if it is absent. The connection lives as long as the object, so
    // a test decides by scope when locks are released and when a write-ahead log is folded back
    // into the database.
    explicit Database(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open failed");
    }
    // Copying is barred because two owners of one handle would close it twice.
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database() { sqlite3_close(db_); }
    // Runs one or more statements separated by semicolons and throws on the first failure, so a
    // broken setup ends the test instead of looking like a load error.
    void run(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // The message is copied before it is freed, since the exception text still needs it;
            // SQLite may also leave the pointer null.
            std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(sql + ": " + text);
        }
    }

  private:
    sqlite3* db_ = nullptr;
};

// Keys start with a length byte and the type name: 07 and then "version" in the row below. The
// value is little-endian, so 169900, which is 0x000297AC, is written ac 97 02 00.
const std::string wallet_table = "CREATE TABLE main(key BLOB PRIMARY KEY NOT NULL, value BLOB);";
// A "version" record: the type string, then the u32 169900.
const std::string version_row = "INSERT INTO main VALUES (X'0776657273696f6e', X'ac970200');";

// The temporary Database is destroyed at the end of its statement, so the file is complete and
// unlocked when the path is returned.
std::string make_database(const TempFolder& folder, const std::string& name,
                          const std::string& sql) {
    std::string path = folder.file(name);
    Database(path).run(sql);
    return path;
}

struct Mapping {
    const char* what;
    std::string sql;
    Error error;
};

TEST(SqliteMapping, WhatTheDatabaseHoldsDecidesTheFailure) {
    TempFolder folder;
    // A table with no record of a known type is not a wallet, while a wallet table with unusable
    // content is corrupt. The key 037a7a7a is the unknown type "zzz", and the damaged record gives
    // two of the four bytes a version needs. The integer and the real number keep their types
    // because BLOB columns do not convert what is stored in them.
    const Mapping cases[] = {
        {"no table main", "CREATE TABLE other(key BLOB, value BLOB);", Error::NotAWallet()},
        {"main is a view",
         "CREATE TABLE t(key BLOB, value BLOB); CREATE VIEW main AS SELECT * FROM t;",
         Error::NotAWallet()},
        {"empty main", wallet_table, Error::NotAWallet()},
        {"only unknown types", wallet_table + "INSERT INTO main VALUES (X'037a7a7a', X'00');",
         Error::NotAWallet()},
        {"integer value", wallet_table + "INSERT INTO main VALUES (X'0776657273696f6e', 169900);",
         Error::Corrupt("wallet table holds a non-blob value")},
        {"real key", wallet_table + "INSERT INTO main VALUES (1.5, X'00');",
         Error::Corrupt("wallet table holds a non-blob value")},
        {"main without a value column", "CREATE TABLE main(key BLOB);",
         Error::Corrupt("SQLite: no such column: value")},
        {"a damaged record",
         wallet_table + "INSERT INTO main VALUES (X'0776657273696f6e', X'ac97');",
         Error::Corrupt("record is truncated")},
    };
    // Each case gets its own file name; a second CREATE TABLE main in the same file would fail.
    int n = 0;
    for (const Mapping& c : cases) {
        std::string path = make_database(folder, "case" + std::to_string(n++) + ".sqlite", c.sql);
        auto file = load(path);
        ASSERT_FALSE(file) << c.what;
        EXPECT_EQ(file.error(), c.error) << c.what << ": " << file.error().display();
    }
}

// A value of the file's own making, a computed column far larger than the file, is damage:
// refused before it is built or copied, in either journal mode.  So are records of types
// the wallet reads that are each allowed but together pass the file's size.
TEST(SqliteMapping, ValuesBeyondAnyWalletRecordAreDamage) {
    TempFolder folder;
    // A virtual generated column is computed when it is read and takes no room in the file, so a
    // tiny file can present a value of a billion bytes.
    const std::string huge =
        "CREATE TABLE main(key BLOB PRIMARY KEY NOT NULL, seed INTEGER,"
        " value BLOB GENERATED ALWAYS AS (zeroblob(seed)) VIRTUAL);";
    // Both keys are of types the reader knows, "version" and "name" with the address "a", so the
    // rows cannot be skipped as unknown before their size matters.
    const std::string rows =
        "INSERT INTO main(key, seed) VALUES (X'0776657273696f6e', 1000000000),"
        " (X'046e616d650161', 1000000000);";
    // Makes 40 "name" records with one-character addresses, from char(65), "A", up to char(104),
    // "h"; they must differ because key is the primary key. Each value of 1,000,000 bytes passes
    // the limit for one record, so only the running total of 40,000,000 against the file's size
    // can refuse them.
    const std::string many =
        "CREATE TABLE main(key BLOB PRIMARY KEY NOT NULL, seed INTEGER,"
        " value BLOB GENERATED ALWAYS AS (zeroblob(seed)) VIRTUAL);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
        " INSERT INTO main(key, seed) SELECT X'046e616d6501' || char(64 + i), 1000000 FROM n;";
    const struct {
        const char* what;
        std::string sql;
        Error error;
    } cases[] = {
        {"1 GB values", huge + rows, Error::Corrupt("a record is larger than any wallet record")},
        {"1 GB values, log mode", "PRAGMA journal_mode = WAL;" + huge + rows,
         Error::Corrupt("a record is larger than any wallet record")},
        {"40 MB of values in a small file", many,
         Error::Corrupt("records hold more bytes than the file")},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string path = make_database(folder, "big" + std::to_string(n++) + ".sqlite", c.sql);
        auto file = load(path);
        ASSERT_FALSE(file) << c.what;
        EXPECT_EQ(file.error(), c.error) << c.what << ": " << file.error().display();
    }
}

TEST(SqliteMapping, NullIsAnEmptyValueAndTextIsTakenAsItsBytes) {
    TempFolder folder;
    // The first key is the type "pool" with a NULL value. The second is built with ||, which
    // yields text in SQLite, and its bytes are 04 "name" 01 "a"; the value 01 6c is the string
    // "l".
    std::string path =
        make_database(folder, "w.sqlite",
                      wallet_table + "INSERT INTO main VALUES (X'04706f6f6c', NULL);" +
                          "INSERT INTO main VALUES ('\x04name' || X'0161', X'016c');");
    auto file = load(path);
    ASSERT_TRUE(file) << file.error().display();
    // A count of 2 shows that the NULL value did not cause the "pool" record to be dropped.
    EXPECT_EQ(file->recognised, 2u);
    EXPECT_EQ(file->names.at("a"), "l");
}

TEST(SqliteMapping, TheApplicationIdNamesTheNetwork) {
    TempFolder folder;
    // SQLite keeps application_id as a signed 32-bit number, so an id with its top bit set is
    // written as itself minus 2^32: 0xFBC0B6DB is 4223710939, which becomes -71256357. An unknown
    // id, or the default 0, must still load and only leaves the network Unknown.
    const std::pair<std::int64_t, WalletNetwork> cases[] = {
        {-71256357, WalletNetwork::Mainnet},                                          // 0xFBC0B6DB
        {-104942375, WalletNetwork::Mainnet},                                         // 0xF9BEB4D9
        {0x0B110907, WalletNetwork::Testnet},  {-36517647, WalletNetwork::Testnet4},  // 0xFDD2C8F1
        {0x1C163F28, WalletNetwork::Testnet4}, {-88099366, WalletNetwork::Regtest},   // 0xFABFB5DA
        {0x12345678, WalletNetwork::Unknown},  {0, WalletNetwork::Unknown},
    };
    int n = 0;
    for (const auto& [id, network] : cases) {
        std::string path = make_database(
            folder, "id" + std::to_string(n++) + ".sqlite",
            "PRAGMA application_id = " + std::to_string(id) + ";" + wallet_table + version_row);
        auto file = load(path);
        ASSERT_TRUE(file) << id << ": " << file.error().display();
        EXPECT_EQ(file->network, network) << id;
        EXPECT_EQ(file->version, 169900u);
    }
}

TEST(SqliteMapping, RandomBytesAfterTheHeaderAreNoWallet) {
    TempFolder folder;
    std::vector<std::uint8_t> bytes = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                       'o', 'r', 'm', 'a', 't', ' ', '3', 0};
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. The
    // arithmetic wraps at 32 bits, and bits 16 to 23 are taken because the low bits of such a
    // generator repeat after short periods.
    std::uint32_t state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245 + 12345;
        bytes.push_back(static_cast<std::uint8_t>(state >> 16));
    }
    bytes[18] = bytes[19] = 1;  // not a write-ahead-log file, so SQLite itself reads it
    // The temporary stream is closed at the end of this statement, so all 4112 bytes are written
    // before the snapshot and the load.
    std::ofstream(folder.file("random.sqlite"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    auto before = folder_state(folder.path());
    auto file = load(folder.file("random.sqlite"));
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), Error::NotAWallet());
    EXPECT_EQ(folder_state(folder.path()), before);
}

TEST(SqliteMapping, DamagedPagesAreACorruptDatabase) {
    TempFolder folder;
    // The first page is left whole, so the file still passes as SQLite and the error has to come
    // from reading the table. With 4096-byte pages, page 2 starts at offset 4096 with its type
    // byte, for which SQLite knows only 2, 5, 10 and 13.
    std::vector<std::uint8_t> bytes = read_file_bytes(generated_path("standard.sqlite"));
    // Page 2 holds the table's B-tree; an impossible page type there is damage.
    bytes[4096] = 0x77;
    std::ofstream(folder.file("damaged.sqlite"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    auto file = load(folder.file("damaged.sqlite"));
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), Error::Corrupt("SQLite database is damaged"));
}

TEST(SqliteMapping, ADatabaseLockedByAnotherConnectionIsInUse) {
    TempFolder folder;
    std::string path = make_database(folder, "locked.sqlite", wallet_table + version_row);
    // Declared after folder, so it is destroyed first: the connection closes before the folder is
    // removed, even when an assertion leaves the test early.
    Database holder(path);
    holder.run("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;");
    auto file = load(path);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), Error::InUse());
    holder.run("COMMIT;");
}

TEST(SqliteMapping, ResultCodesMapByTheirPrimaryCode) {
    // An extended result code carries its primary code in the low eight bits: SQLITE_CORRUPT_INDEX
    // is 779, and 779 & 0xFF is 11, SQLITE_CORRUPT. The last two cases expect SQLite's general
    // text for the primary code.
    const std::pair<int, Error> cases[] = {
        {SQLITE_CORRUPT, Error::Corrupt("SQLite database is damaged")},
        {SQLITE_CORRUPT_INDEX, Error::Corrupt("SQLite database is damaged")},
        {SQLITE_NOTADB, Error::NotAWallet()},
        {SQLITE_BUSY, Error::InUse()},
        {SQLITE_BUSY_SNAPSHOT, Error::InUse()},
        {SQLITE_LOCKED, Error::InUse()},
        {SQLITE_READONLY_ROLLBACK, Error::InUse()},
        {SQLITE_CANTOPEN, Error::Corrupt("SQLite: unable to open database file")},
        {SQLITE_IOERR_READ, Error::Corrupt("SQLite: disk I/O error")},
    };
    for (const auto& [code, error] : cases) {
        EXPECT_EQ(walletdat::storage::map_sqlite_error(code, nullptr), error) << code;
    }
}

TEST(SqliteWriteAheadLog, AWriteAheadLogDatabaseIsReadWithoutFilesAppearingBesideIt) {
    TempFolder folder;
    std::string path = folder.file("wal.sqlite");
    {
        // The inner scope closes the only connection, which makes SQLite move the log into the
        // database and delete the files beside it. The check for a single entry below depends on
        // this.
        Database db(path);
        db.run("PRAGMA journal_mode = WAL;" + wallet_table + version_row);
    }
    auto before = folder_state(folder.path());
    ASSERT_EQ(before.size(), 1u);
    auto file = load(path);
    ASSERT_TRUE(file) << file.error().display();
    EXPECT_EQ(file->version, 169900u);
    EXPECT_EQ(folder_state(folder.path()), before);
    // The file keeps its write-ahead-log mark; only the private copy was changed.
    auto bytes = read_file_bytes(path);
    // Byte 18 of the header is the write version: 2 stands for write-ahead logging, 1 for a
    // rollback journal.
    EXPECT_EQ(bytes[18], 2);
}

TEST(SqliteWriteAheadLog, ALogHoldingChangesMeansTheWalletIsInUse) {
    TempFolder folder;
    std::string path = folder.file("open.sqlite");
    // The writer stays open and automatic checkpoints are off, so the table and its row remain in
    // the log beside the database. Closing it before the load would empty the log and turn this
    // into the case of the previous test.
    Database writer(path);
    writer.run("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;" + wallet_table +
               version_row);
    auto file = load(path);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), Error::InUse());
}

TEST(SqliteFiles, ARollbackJournalDatabaseIsReadWithoutChangingItsFolder) {
    TempFolder folder;
    std::string path = make_database(folder, "plain.sqlite", wallet_table + version_row);
    auto before = folder_state(folder.path());
    // A relative path too: SQLite gets it made absolute.
    std::error_code ignored;
    // The working directory belongs to the whole process, so it is put back before any assertion
    // can return; otherwise later tests would start in a folder that has been removed.
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    auto file = load("plain.sqlite");
    std::filesystem::current_path(previous, ignored);
    ASSERT_TRUE(file) << file.error().display();
    EXPECT_EQ(folder_state(folder.path()), before);
}

TEST(SqliteFiles, APathThatLooksLikeAUriIsStillAFileName) {
    TempFolder folder;
    // As a URI, "file:x/w.sqlite?mode=rwc" would mean the file x/w.sqlite with an open mode. Here
    // "file:x" is a real directory and the question mark is part of the file name, so load
    // succeeds only if the string is taken literally.
    std::filesystem::create_directory(folder.file("file:x"));
    std::string path =
        make_database(folder, "file:x/w.sqlite?mode=rwc", wallet_table + version_row);
    auto before = folder_state(folder.path() / "file:x");
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    // The relative form is what puts "file:" at the very start of the string; the path used to
    // create the database starts with the temporary folder.
    auto file = load("file:x/w.sqlite?mode=rwc");
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
    ASSERT_TRUE(file) << file.error().display();
    EXPECT_EQ(folder_state(folder.path() / "file:x"), before);
}

}  // namespace
