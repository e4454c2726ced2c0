/*
 * Reads, replaces and deletes the vault's small files, with link checks ahead of each operation. A
 * write goes to a temporary file in the same folder and takes the real name only once it is
 * complete on disk, so a reader finds either the old contents or the new. System calls report
 * through errno, which is turned into a `VaultError` before another call can change it.
 */
#include "services/vault/vault_files.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "services/file_descriptor.h"
#include "services/vault/vault_error.h"

namespace kesto {
namespace {

constexpr mode_t fileMode = 0600;
using Action = VaultError::FileAction;

bool isLink(const QByteArray& native) {
    // lstat describes the link itself, where stat would describe its target. A path that can't be
    // examined counts as no link, and the operation that follows reports the error.
    struct stat status {};
    return ::lstat(native.constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

// A rename lasts through a power loss only once its folder is flushed too. Failures name `path`,
// the file being saved, rather than the folder.
void syncFolder(const QByteArray& folder, const QString& path) {
    FileDescriptor directory(
        ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!directory.valid() || ::fsync(directory.get()) != 0) {
        throw VaultError::fileFailure(Action::write, path, errno);
    }
}

}  // namespace

void refuseLinks(const QString& path) {
    // The absolute path is made without resolving links, so a link in it is still there to be
    // found.
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (isLink(QFile::encodeName(folder))) throw VaultError::linkedFile(folder);
    if (isLink(QFile::encodeName(info.absoluteFilePath()))) throw VaultError::linkedFile(path);
}

std::optional<QByteArray> readVaultFile(const QString& path, qsizetype largest) {
    refuseLinks(path);
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW also refuses a link put in the file's place since it was looked at.
    FileDescriptor file(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) {
        // A missing file is told apart from an empty one, which gives an empty array.
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP) throw VaultError::linkedFile(path);
        throw VaultError::fileFailure(Action::read, path, errno);
    }
    // Read straight into the result, which never grows past what the caller could take.
    QByteArray contents(largest + 1, Qt::Uninitialized);
    // With a `largest` of 125 the buffer holds 126 bytes: a 125-byte file ends at 125, a longer
    // one stops at 126 and so shows that it is too long.
    qsizetype filled = 0;
    while (filled < contents.size()) {
        const ssize_t count = ::read(file.get(), contents.data() + filled,
                                     static_cast<std::size_t>(contents.size() - filled));
        if (count < 0) {
            // A signal interrupted the read before it gave any bytes, so it is tried again.
            if (errno == EINTR) continue;
            throw VaultError::fileFailure(Action::read, path, errno);
        }
        if (count == 0) break;
        filled += count;
    }
    contents.truncate(filled);
    return contents;
}

void writeVaultFile(const QString& path, QByteArrayView contents,
                    const std::function<void()>& beforeReplace) {
    refuseLinks(path);
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // The temporary file shares the folder because a rename is atomic only within one file system.
    // mkostemp writes the chosen letters over the X's in this array, so the rename and the unlink
    // below use the real name.
    QByteArray temporary = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";

    // mkostemp creates the file 0600 and opens it exclusively; fchmod makes the mode exact
    // whatever the umask, still before any byte is written.
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.valid()) throw VaultError::fileFailure(Action::write, path, errno);
    try {
        // The order matters: without the flush before the rename, a crash could leave the new name
        // on incomplete contents. Closing is checked because some file systems report a failed
        // write only then.
        if (::fchmod(file.get(), fileMode) != 0 || !writeAll(file.get(), contents) ||
            ::fsync(file.get()) != 0 || file.close() != 0) {
            throw VaultError::fileFailure(Action::write, path, errno);
        }
        if (beforeReplace) beforeReplace();
        if (::rename(temporary.constData(), target.constData()) != 0) {
            throw VaultError::fileFailure(Action::write, path, errno);
        }
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    // The new contents already have the name here, so a failure thrown now doesn't bring the old
    // file back.
    syncFolder(folder, path);
}

void removeVaultFile(const QString& path) {
    refuseLinks(path);
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) != 0 && errno != ENOENT) {
        throw VaultError::fileFailure(Action::remove, path, errno);
    }
}

}  // namespace kesto
