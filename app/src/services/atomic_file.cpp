#include "services/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
// "name.XXXXXX" (QSaveFile's), the six characters ASCII letters or digits. Compared by hand,
// not by a regular expression that every start would compile.
bool isLeftoverOf(QStringView candidate, QStringView name) {
    constexpr qsizetype suffix = 6;
    const auto isAsciiAlnum = [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x80; };
    const auto matches = [&](QStringView rest) {
        return rest.size() == name.size() + 1 + suffix && rest.startsWith(name) &&
               rest[name.size()] == u'.' &&
               std::all_of(rest.end() - suffix, rest.end(), isAsciiAlnum);
    };
    return matches(candidate) || (candidate.startsWith(u'.') && matches(candidate.sliced(1)));
}

}  // namespace

std::optional<QString> replaceFile(const QString& path, QByteArrayView contents) {
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temporary = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";

    // mkostemp creates the file 0600 and opens it exclusively; fchmod makes the mode exact
    // whatever the umask, still before any byte is written.
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.valid()) return systemReason(errno);
    const auto fail = [&](int error) {
        ::unlink(temporary.constData());
        return systemReason(error);
    };
    if (::fchmod(file.get(), temporaryFileMode) != 0 || !writeAll(file.get(), contents) ||
        !dateAfter(file.get(), target) || ::fsync(file.get()) != 0 || file.close() != 0) {
        return fail(errno);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) return fail(errno);

    FileDescriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid() || ::fsync(directory.get()) != 0) return systemReason(errno);
    return std::nullopt;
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
