#include "services/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "services/file_descriptor.h"

namespace kesto {
namespace {

constexpr mode_t temporaryFileMode = 0600;

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

qint64 millisecondsOf(const timespec& time) {
    return static_cast<qint64>(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000;
}

// Dates the new version a millisecond after the old one when the clock hasn't moved past the
// old one's date, as after two writes within one tick of the file system's clock.
bool dateAfter(int fd, const QByteArray& target) {
    struct stat old {};
    struct stat fresh {};
    if (::stat(target.constData(), &old) != 0 || ::fstat(fd, &fresh) != 0) return true;
    if (millisecondsOf(fresh.st_mtim) > millisecondsOf(old.st_mtim)) return true;
    const qint64 next = millisecondsOf(old.st_mtim) + 1;
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(next / 1000), (next % 1000) * 1'000'000}};
    return ::futimens(fd, times) == 0;
}

// Whether `candidate` names a temporary file beside `name`: ".name.XXXXXX" (mkstemp's) or
// "name.XXXXXX" (QSaveFile's), the six characters ASCII letters or digits, and either with one
// more such suffix (QSaveFile's, replacing a temporary file of ours). Compared by hand, not by
// a regular expression that every start would compile.
bool isLeftoverOf(QStringView candidate, QStringView name) {
    constexpr qsizetype suffix = 7;
    const auto isAsciiAlnum = [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x80; };
    const auto isSuffix = [&](QStringView rest) {
        return rest.size() == suffix && rest[0] == u'.' &&
               std::all_of(rest.begin() + 1, rest.end(), isAsciiAlnum);
    };
    const auto matches = [&](QStringView rest) {
        if (!rest.startsWith(name)) return false;
        rest = rest.sliced(name.size());
        return isSuffix(rest) || (rest.size() == 2 * suffix && isSuffix(rest.first(suffix)) &&
                                  isSuffix(rest.sliced(suffix)));
    };
    return matches(candidate) || (candidate.startsWith(u'.') && matches(candidate.sliced(1)));
}

// A new temporary file beside `info`'s, its name in `temporary`: made 0600 and opened
// exclusively by mkostemp, and fchmod makes the mode exact whatever the umask, before any byte
// is written. Invalid, with errno set, when it can't be made.
FileDescriptor makeTemporary(const QFileInfo& info, QByteArray& temporary) {
    temporary = QFile::encodeName(info.absolutePath()) + "/." + QFile::encodeName(info.fileName()) +
                ".XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.valid() && ::fchmod(file.get(), temporaryFileMode) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        errno = error;
        return FileDescriptor(-1);
    }
    return file;
}

// Puts the complete temporary file open as `file` in the place of `info`'s: dated after the
// old one, flushed and closed, renamed, and the folder flushed. The temporary file is removed
// when any step before the rename fails.
std::optional<QString> putInPlace(FileDescriptor& file, const QByteArray& temporary,
                                  const QFileInfo& info) {
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    if (!dateAfter(file.get(), target) || ::fsync(file.get()) != 0 || file.close() != 0 ||
        ::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return systemReason(error);
    }
    FileDescriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid() || ::fsync(directory.get()) != 0) return systemReason(errno);
    return std::nullopt;
}

}  // namespace

std::optional<QString> replaceFile(const QString& path, QByteArrayView contents) {
    const QFileInfo info(path);
    QByteArray temporary;
    FileDescriptor file = makeTemporary(info, temporary);
    if (!file.valid()) return systemReason(errno);
    if (!writeAll(file.get(), contents)) {
        const int error = errno;
        ::unlink(temporary.constData());
        return systemReason(error);
    }
    return putInPlace(file, temporary, info);
}

ReplacementFile::ReplacementFile(const QString& path) : target_(path) {
    QByteArray temporary;
    const FileDescriptor file = makeTemporary(QFileInfo(path), temporary);
    if (file.valid()) {
        temporary_ = QFile::decodeName(temporary);
    } else {
        failure_ = systemReason(errno);
    }
}

ReplacementFile::~ReplacementFile() {
    if (!temporary_.isEmpty()) ::unlink(QFile::encodeName(temporary_).constData());
}

std::optional<QString> ReplacementFile::rename() {
    QByteArray fresh;
    const FileDescriptor file = makeTemporary(QFileInfo(target_), fresh);
    const QByteArray current = QFile::encodeName(std::exchange(temporary_, QString()));
    if (!file.valid() || ::rename(current.constData(), fresh.constData()) != 0) {
        const int error = errno;
        ::unlink(current.constData());
        if (file.valid()) ::unlink(fresh.constData());
        return systemReason(error);
    }
    temporary_ = QFile::decodeName(fresh);
    return std::nullopt;
}

std::optional<QString> ReplacementFile::commit() {
    const QByteArray temporary = QFile::encodeName(std::exchange(temporary_, QString()));
    if (temporary.isEmpty()) return failure_.value_or(systemReason(ENOENT));
    // Opened again by name, since the writer may have put a file of its own under it; never
    // through a link, and made 0600 whatever that writer made it.
    FileDescriptor file(::open(temporary.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid() || ::fchmod(file.get(), temporaryFileMode) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return systemReason(error);
    }
    return putInPlace(file, temporary, QFileInfo(target_));
}

void removeInterruptedWrites(const QString& path) {
    const QFileInfo info(path);
    const QString own = info.fileName();
    const QDir folder(info.absolutePath());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isLeftoverOf(name, own)) {
            ::unlink(QFile::encodeName(folder.filePath(name)).constData());
        }
    }
}

}  // namespace kesto
