#pragma once

#include <QString>

namespace kesto {

// Folders and files that only their owner may read: every file that holds the user's keys,
// addresses or payment records.

// Creates `path` and any missing folder above it with mode 0700; an existing folder keeps its
// mode. Failures are ignored: the file operations inside then fail with their own errors.
void createPrivateFolder(const QString& path);

// The application's own folder at `path`: made as createPrivateFolder makes it, and narrowed to
// 0700 when it is wider (as builds before this one left it), so that nobody else can open a
// file inside, not even one being written. Failures are ignored, as above.
void createApplicationFolder(const QString& path);

// Creates the file at `path` empty with mode 0600, or narrows an existing one to 0600; a link
// at `path` is left as it is. Failures are ignored: the writer then fails with its own error.
void createPrivateFile(const QString& path);

}  // namespace kesto
