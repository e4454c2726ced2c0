#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace kesto {

// The one way the application replaces a file it keeps (the settings, the address book):
// nothing short or half-written ever takes the old file's place.

// Replaces the file at `path` with `contents`. The new version is written to a temporary file
// beside it, named "." + the file's name + "." and six letters or digits, created 0600 before
// any byte is written; every write, the flush to disk and the close are checked, and only a
// complete file is renamed over the old one, after which the folder is flushed too. A link at
// `path` is replaced by the file, never written through. The new version is dated later than
// the old one even within the clock's granularity, so that a reader that notices changes by
// size and date (QSettings does) never keeps a stale copy.
// Returns: nothing when the file now holds `contents`; otherwise the system's reason (such as
// "No space left on device"), the temporary file removed and the old file as it was, unless
// only the folder's flush failed after the rename.
[[nodiscard]] std::optional<QString> replaceFile(const QString& path, QByteArrayView contents);

// Removes what interrupted writes of the file at `path` left beside it: temporary files of
// this writer, of the vault's (the same names) and of Qt's (the file's name + "." and six
// letters or digits). Only while no other writer of the folder runs, or its live temporary
// file goes too. Failures are ignored: a leftover that stays does no harm but take room.
void removeInterruptedWrites(const QString& path);

}  // namespace kesto
