#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/secret/secure_bytes.h"
#include "error/error.h"
#include "error/stop.h"
#include "records/record_pair.h"
#include "records/wallet_file.h"

struct sqlite3;
struct sqlite3_stmt;

namespace walletdat::storage {

struct SqliteContents {
    RecordPairs pairs;
    WalletNetwork network = WalletNetwork::Unknown;
};

// Reads the key/value pairs of the table "main" of the SQLite database at `absolute_path`,
// and the network its application id names.  Reads only; the database is never changed.
// Records larger than max_record_bytes, or together larger than the file's `file_size`,
// are Corrupt; `stop` interrupts the read with Cancelled.
error::Result<SqliteContents> read_sqlite_file(const std::string& absolute_path,
                                               std::uint64_t file_size, StopToken stop = {});

// The same for a database image held in memory: a private copy of a write-ahead-log
// database, whose own file can't be opened read-only without files appearing beside it.
// The image is marked as a rollback-journal database in place.
error::Result<SqliteContents> read_sqlite_image(kesto::SecureBytes& image, StopToken stop = {});

// Returns: the bytes of a blob or text column (NULL gives none), or Corrupt "wallet table
// holds a non-blob value" for an integer or real, or Corrupt for one beyond
// max_record_bytes, refused before it is copied.
error::Result<kesto::SecureBytes> read_blob_column(sqlite3_stmt* statement, int column);

// Turns an SQLite result code, extended or not, into the reader's failure.
// In: database: the connection whose message describes the failure, or null.
error::Error map_sqlite_error(int code, sqlite3* database);

// The chain of an application id; Unknown for an id of no known chain.
WalletNetwork network_of_application_id(std::uint32_t application_id) noexcept;

}  // namespace walletdat::storage
