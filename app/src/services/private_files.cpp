#include "services/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesto {
namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;

}  // namespace

void createPrivateFolder(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    qsizetype next = absolute.indexOf(u'/', 1);
    while (true) {
        const QString step = next < 0 ? absolute : absolute.left(next);
        const QByteArray native = QFile::encodeName(step);
        // Only a folder made here gets its mode set; umask can't widen 0700 but could narrow it.
        if (::mkdir(native.constData(), folderMode) == 0) ::chmod(native.constData(), folderMode);
        if (next < 0) break;
        next = absolute.indexOf(u'/', next + 1);
    }
}

void createApplicationFolder(const QString& path) {
    createPrivateFolder(path);
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
        (status.st_mode & 07777) != folderMode) {
        ::chmod(native.constData(), folderMode);
    }
}

void createPrivateFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // Read-only: narrowing needs ownership, not the right to write, and changes no byte. A link
    // is left alone, not its target narrowed: the writer replaces the link itself.
    const int fd = ::open(native.constData(),
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, fileMode);
    if (fd < 0) return;
    ::fchmod(fd, fileMode);
    ::close(fd);
}

}  // namespace kesto
