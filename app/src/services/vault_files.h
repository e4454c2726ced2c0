#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace kesto {

// The key vault's files on disk. Failures are VaultError values that name the file and carry
// the system's sentence.

// Creates `path` and any missing folder above it with mode 0700; an existing folder keeps its
// mode. Failures are ignored: the file operations inside then fail with their own errors.
void createVaultFolder(const QString& path);

// The whole contents of the file at `path`, or nothing when there is no such file.
// Throws VaultError for any other failure.
std::optional<QByteArray> readVaultFile(const QString& path);

// Replaces the file at `path` with `contents` atomically: a temporary file beside it, created
// with mode 0600 before any byte is written, is written, flushed to disk and renamed over the
// old one, and then the folder is flushed. `beforeReplace` runs after the new contents are on
// disk and before the rename; if it throws, the temporary file is removed and the old file
// stays as it was. Throws VaultError.
void writeVaultFile(const QString& path, QByteArrayView contents,
                    const std::function<void()>& beforeReplace = {});

// Deletes the file at `path`. A file that isn't there is no failure; any other is thrown as
// VaultError.
void removeVaultFile(const QString& path);

}  // namespace kesto
