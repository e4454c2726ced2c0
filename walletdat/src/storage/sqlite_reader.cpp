/*
 * Reads a SQLite wallet database, from a path or from an image in memory, into key/value pairs for
 * the records parser, along with the network its application id names. Both ways in open a
 * Connection, which sets its limits before any statement runs, and pass it to the same reading
 * routine. That routine takes the application id, requires a table called main, then walks its
 * rows and copies only what the records code asks for. SQLite's result codes become wallet errors
 * in one mapping function, which needs the connection still open to fetch its message.
 */
#include "storage/sqlite_reader.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "records/records.h"

namespace walletdat::storage {
namespace {

using error::Error;
using error::Result;
using kesto::Failure;

// Without SQLITE_OPEN_CREATE a missing file is an error, not a new database. NOMUTEX leaves the
// connection without its own lock, so only one thread may use it at a time.
constexpr int open_flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
constexpr const char* oversized_record = "a record is larger than any wallet record";
constexpr const char* records_beyond_file = "records hold more bytes than the file";

Failure<Error> sqlite_failure(std::string description) {
    return {Error::Corrupt("SQLite: " + std::move(description))};
}

// Sole owner of a database handle. SQLite usually gives a handle even when opening fails, so the
// destructor closes it in that case too; closing null does nothing.
class Connection {
  public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close_v2(database_); }

    Result<void> open(const char* name) {
        int code = sqlite3_open_v2(name, &database_, open_flags, nullptr);
        if (code != SQLITE_OK) return Failure{map_sqlite_error(code, database_)};
        // From here on, calls return the extended code, the same value map_sqlite_error compares
        // with sqlite3_extended_errcode to decide whether the connection's message fits.
        sqlite3_extended_result_codes(database_, 1);
        // Another process holding the database fails the read at once instead of waiting.
        sqlite3_busy_timeout(database_, 0);
        // A value of the file's making (a computed column, say) is never allowed to grow
        // beyond what a wallet record can be: SQLite refuses it before it is allocated.
        sqlite3_limit(database_, SQLITE_LIMIT_LENGTH, static_cast<int>(max_record_bytes));
        // The file comes from outside: no schema-borne SQL functions, no writable schema.
        if (int c = sqlite3_db_config(database_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
            c != SQLITE_OK) {
            return Failure{map_sqlite_error(c, database_)};
        }
        if (int c = sqlite3_db_config(database_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
            c != SQLITE_OK) {
            return Failure{map_sqlite_error(c, database_)};
        }
        return {};
    }

    sqlite3* get() const noexcept { return database_; }

  private:
    sqlite3* database_ = nullptr;
};

// Owns one prepared statement and borrows the connection for error texts, so it must be gone
// before its Connection. A moved-from object holds null, which sqlite3_finalize ignores, so each
// statement is finalized once.
class Statement {
  public:
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }

    static Result<Statement> prepare(sqlite3* database, const char* sql) {
        sqlite3_stmt* statement = nullptr;
        int code = sqlite3_prepare_v2(database, sql, -1, &statement, nullptr);
        if (code != SQLITE_OK) {
            sqlite3_finalize(statement);
            return Failure{map_sqlite_error(code, database)};
        }
        return Statement(database, statement);
    }
    Statement(Statement&& other) noexcept
        : database_(other.database_), statement_(std::exchange(other.statement_, nullptr)) {}

    // Returns: true for a row, false when the statement is done.
    Result<bool> step() {
        int code = sqlite3_step(statement_);
        if (code == SQLITE_ROW) return true;
        if (code == SQLITE_DONE) return false;
        return Failure{map_sqlite_error(code, database_)};
    }

    // Ends the statement early and reports what the destructor would drop. The pointer is taken
    // out first, so the destructor finds null and does not finalize again.
    Result<void> finalize() {
        int code = sqlite3_finalize(std::exchange(statement_, nullptr));
        if (code != SQLITE_OK) return Failure{map_sqlite_error(code, database_)};
        return {};
    }

    sqlite3_stmt* get() const noexcept { return statement_; }

  private:
    Statement(sqlite3* database, sqlite3_stmt* statement)
        : database_(database), statement_(statement) {}

    sqlite3* database_;
    sqlite3_stmt* statement_;
};

// Runs a statement that must give one integer row.
Result<std::int64_t> query_integer(sqlite3* database, const char* sql) {
    auto statement = Statement::prepare(database, sql);
    if (!statement) return statement.failure();
    auto row = statement->step();
    if (!row) return row.failure();
    if (!*row) return sqlite_failure(std::string(sql) + " gave no row");
    if (sqlite3_column_type(statement->get(), 0) != SQLITE_INTEGER) {
        return sqlite_failure(std::string(sql) + " gave no integer");
    }
    std::int64_t value = sqlite3_column_int64(statement->get(), 0);
    if (auto done = statement->finalize(); !done) return done.failure();
    return value;
}

// Gives SQLite's long steps a way to end: the caller's stop interrupts the statement.
int interrupt_when_stopped(void* stop) {
    // A nonzero answer makes SQLite abandon the running statement, which then fails in step().
    return static_cast<const StopToken*>(stop)->stop_requested() ? 1 : 0;
}

Result<SqliteContents> read_open_database(sqlite3* database, std::uint64_t file_size,
                                          StopToken stop) {
    // SQLite calls the handler about every 1000 virtual machine instructions. It is given the
    // address of this function's own `stop`, so no statement may run on the connection after the
    // return.
    sqlite3_progress_handler(database, 1000, &interrupt_when_stopped, &stop);
    SqliteContents contents;
    auto application_id = query_integer(database, "PRAGMA application_id");
    if (!application_id) return application_id.failure();
    // SQLite gives the id as a signed 32-bit number, and the cast restores its bits: -71256357
    // becomes 0xFBC0B6DB, which is Mainnet.
    contents.network = network_of_application_id(static_cast<std::uint32_t>(*application_id));

    // Asked before the SELECT below, whose prepare would otherwise fail on a missing table and be
    // reported as damage instead of NotAWallet.
    auto tables = query_integer(
        database, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'main'");
    if (!tables) return tables.failure();
    if (*tables < 1) return Failure{Error::NotAWallet()};

    auto rows = Statement::prepare(database, "SELECT key, value FROM main");
    if (!rows) return rows.failure();
    // Every record lies in the file, so all of them together are never larger than it.
    std::uint64_t held = 0;
    for (;;) {
        auto row = rows->step();
        if (!row) {
            // An interrupted step arrives as an ordinary failure, so the stop is checked first to
            // report Cancelled.
            if (stop.stop_requested()) return Failure{Error::Cancelled()};
            return row.failure();
        }
        if (!*row) break;
        const auto size = [&](int column) {
            return static_cast<std::uint64_t>(sqlite3_column_bytes(rows->get(), column));
        };
        auto key = read_blob_column(rows->get(), 0);
        if (!key) return key.failure();
        // Only the records the wallet reads are held, and of those only what it reads.
        const records::Need need = records::need_of(*key);
        if (need == records::Need::Nothing) continue;
        // The value's length is asked for here without copying it, so the check below comes before
        // its allocation. A record needed only for its key counts only its key.
        const std::uint64_t record = key->size() + (need == records::Need::Whole ? size(1) : 0);
        // Compares with the room left, so the sum can't wrap: with a file of 100 bytes and 90
        // held, a record of 10 passes and one of 11 fails.
        if (record > file_size - std::min(held, file_size))
            return Failure{Error::Corrupt(records_beyond_file)};
        held += record;
        if (need == records::Need::Key) {
            contents.pairs.push_back({std::move(*key), {}});
            continue;
        }
        auto value = read_blob_column(rows->get(), 1);
        if (!value) return value.failure();
        contents.pairs.push_back({std::move(*key), std::move(*value)});
    }
    if (auto done = rows->finalize(); !done) return done.failure();
    return contents;
}

}  // namespace

// Copies a column out, because SQLite's pointer lasts only until the next step or finalize. NULL
// and zero length both give empty bytes; text is taken as its raw bytes, like a blob.
Result<kesto::SecureBytes> read_blob_column(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL:
            return kesto::SecureBytes{};
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return Failure{Error::Corrupt("wallet table holds a non-blob value")};
        default:
            break;
    }
    // The size is known before anything is copied.
    const int size = sqlite3_column_bytes(statement, column);
    if (size <= 0) return kesto::SecureBytes{};
    if (static_cast<std::uint64_t>(size) > max_record_bytes)
        return Failure{Error::Corrupt(oversized_record)};
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
    if (bytes == nullptr) return kesto::SecureBytes{};
    return kesto::SecureBytes(bytes, bytes + size);
}

Error map_sqlite_error(int code, sqlite3* database) {
    // The low byte is the primary code, so extended variants share a case: SQLITE_BUSY_SNAPSHOT is
    // 517, and 517 & 0xff is 5, SQLITE_BUSY.
    switch (code & 0xff) {
        case SQLITE_CORRUPT:
            return Error::Corrupt("SQLite database is damaged");
        case SQLITE_NOTADB:
            return Error::NotAWallet();
        case SQLITE_TOOBIG:
            return Error::Corrupt(oversized_record);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        // A read-only connection also gets this code when a leftover journal would have to be
        // rolled back first.
        case SQLITE_READONLY:
            return Error::InUse();
        default:
            break;
    }
    // The connection's message is the fuller one when it describes this very failure.
    if (database != nullptr && sqlite3_extended_errcode(database) == code) {
        return Error::Corrupt(std::string("SQLite: ") + sqlite3_errmsg(database));
    }
    return Error::Corrupt(std::string("SQLite: ") + sqlite3_errstr(code));
}

// An id not listed gives Unknown, including 0, which SQLite reports when none was set.
WalletNetwork network_of_application_id(std::uint32_t application_id) noexcept {
    switch (application_id) {
        case 0xFBC0B6DB:
        case 0xF9BEB4D9:
            return WalletNetwork::Mainnet;
        case 0x0B110907:
            return WalletNetwork::Testnet;
        case 0xFDD2C8F1:
        case 0x1C163F28:
            return WalletNetwork::Testnet4;
        case 0xFABFB5DA:
            return WalletNetwork::Regtest;
        default:
            return WalletNetwork::Unknown;
    }
}

// `file_size` caps the total bytes of the records kept.
Result<SqliteContents> read_sqlite_file(const std::string& absolute_path, std::uint64_t file_size,
                                        StopToken stop) {
    Connection connection;
    if (auto opened = connection.open(absolute_path.c_str()); !opened) return opened.failure();
    return read_open_database(connection.get(), file_size, stop);
}

// Changes the caller's buffer in place.
Result<SqliteContents> read_sqlite_image(kesto::SecureBytes& image, StopToken stop) {
    // Bytes 18 and 19 say "write-ahead log"; as a rollback-journal database the image is
    // read by the in-memory store, which keeps no log.
    if (image.size() >= 20) image[18] = image[19] = 1;
    Connection connection;
    if (auto opened = connection.open(":memory:"); !opened) return opened.failure();
    // SQLite works directly on the image without copying it, and without the FREEONCLOSE flag
    // never frees it, so the buffer must outlive the connection. Equal content and buffer sizes
    // leave no room to grow.
    int code = sqlite3_deserialize(
        connection.get(), "main", image.data(), static_cast<sqlite3_int64>(image.size()),
        static_cast<sqlite3_int64>(image.size()), SQLITE_DESERIALIZE_READONLY);
    if (code != SQLITE_OK) return Failure{map_sqlite_error(code, connection.get())};
    return read_open_database(connection.get(), image.size(), stop);
}

}  // namespace walletdat::storage
