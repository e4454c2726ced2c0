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

// The new version of the file at `path` for a writer that fills a file by its name (QSettings):
// an empty temporary file beside it, named and created as replaceFile's own. `commit` puts it
// in the file's place as replaceFile does; unless committed it is removed when this goes.
class ReplacementFile {
  public:
    explicit ReplacementFile(const QString& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The temporary file's path; empty when it couldn't be made, and then `failure` says why.
    const QString& temporaryPath() const noexcept { return temporary_; }
    const std::optional<QString>& failure() const noexcept { return failure_; }

    // Moves the temporary file to a fresh name of the same form, so that a reader that keeps
    // what it read by name (QSettings) reads it from the disk. Returns: nothing when moved;
    // otherwise the system's reason, and the file is removed.
    [[nodiscard]] std::optional<QString> rename();

    // Makes the temporary file 0600, dates it after the old one, flushes it to disk and renames
    // it over the file at `path`, then flushes the folder. Returns: nothing when the file is in
    // place; otherwise the system's reason, the temporary file removed and the old file as it
    // was, unless only the folder's flush failed after the rename.
    [[nodiscard]] std::optional<QString> commit();

  private:
    QString target_;
    QString temporary_;
    std::optional<QString> failure_;
};

// Removes what interrupted writes of the file at `path` left beside it: temporary files of
// this writer, of the vault's (the same names) and of Qt's (the file's name + "." and six
// letters or digits, and one more such suffix where Qt replaced a temporary file of ours). Only
// while no other writer of the folder runs, or its live temporary file goes too. Failures are
// ignored: a leftover that stays does no harm but take room.
void removeInterruptedWrites(const QString& path);

}  // namespace kesto
