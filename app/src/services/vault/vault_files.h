#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace kesto {

// The key vault's files on disk. Failures are VaultError values that name the file and carry
// the system's sentence. No operation follows a symbolic link, neither at the file nor at the
// folder it is in: a link is refused with VaultError::linkedFile.

// Throws VaultError::linkedFile when the file at `path`, or the folder it is in, is a link.
void refuseLinks(const QString& path);

// The contents of the file at `path`, or nothing when there is no such file. Reads no more
// than `largest` + 1 bytes: a longer file comes back cut there, one byte longer than any the
// caller takes, so that it is refused without the rest being read. Throws VaultError for any
// other failure.
std::optional<QByteArray> readVaultFile(const QString& path, qsizetype largest);

// Replaces the file at `path` with `contents` atomically: a temporary file beside it, created
// with mode 0600 before any byte is written, is written, flushed to disk and renamed over the
// old one, and then the folder is flushed. `beforeReplace` runs after the new contents are on
// disk and before the rename; if it throws, the temporary file is removed and the old file
// stays as it was. Throws VaultError.
void writeVaultFile(const QString& path, QByteArrayView contents,
                    const std::function<void()>& beforeReplace = {});

// Deletes the file at `path`. A file that isn't there is no failure; any other is thrown as
// VaultError. A link is refused rather than deleted: the file it points to would stay.
void removeVaultFile(const QString& path);

}  // namespace kesto
