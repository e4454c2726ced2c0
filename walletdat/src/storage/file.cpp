#include "storage/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace walletdat::storage {
namespace {

using error::Error;
using kesto::Failure;

Failure<Error> io_failure(int error_number) {
    return {Error::Io(system_error_text(error_number))};
}

// Without O_NONBLOCK, opening a named pipe waits for a writer before the file's type can be
// checked; the flag is cleared once the file is known to be a regular one.
int open_read_only(const char* path) {
    int descriptor;
    do {
        descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// What a path that is no regular file is, in the user's words; nothing for a regular file
// or a folder.
std::optional<std::string> not_a_file(const std::string& path, const struct stat& info) {
    const auto is = [&](const char* what) { return path + " is " + what + ", not a wallet file"; };
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return std::nullopt;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return is("a device");
    if (S_ISFIFO(info.st_mode)) return is("a named pipe");
    if (S_ISSOCK(info.st_mode)) return is("a socket");
    return is("not a regular file");
}

}  // namespace

std::string system_error_text(int error_number) {
    return std::error_code(error_number, std::generic_category()).message();
}

error::Result<ReadOnlyFile> ReadOnlyFile::open(const std::string& path) {
    // The system would read only up to the zero byte, which names another file.
    if (path.find('\0') != std::string::npos) {
        return Failure{Error::Io("the path contains a zero byte")};
    }
    if (path.empty()) return io_failure(ENOENT);
    // Looked at before it is opened: a socket can't be opened at all, and a device or a pipe
    // has nothing to do with a wallet.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (auto what = not_a_file(path, info)) return Failure{Error::Io(std::move(*what))};
    }
    int descriptor = open_read_only(path.c_str());
    if (descriptor < 0) return io_failure(errno);
    if (::fstat(descriptor, &info) != 0) {
        int error_number = errno;
        ::close(descriptor);
        return io_failure(error_number);
    }
    std::string opened = path;
    if (S_ISDIR(info.st_mode)) {
        ::close(descriptor);
        opened = path.back() == '/' ? path + "wallet.dat" : path + "/wallet.dat";
        struct stat inner {};
        if (::stat(opened.c_str(), &inner) != 0 && errno == ENOENT)
            return Failure{Error::Io(path + " is a folder with no wallet.dat in it")};
        if (S_ISDIR(inner.st_mode))
            return Failure{Error::Io(opened + " is a folder, not a wallet file")};
        if (auto what = not_a_file(opened, inner)) return Failure{Error::Io(std::move(*what))};
        descriptor = open_read_only(opened.c_str());
        if (descriptor < 0) return io_failure(errno);
        if (::fstat(descriptor, &info) != 0) {
            int error_number = errno;
            ::close(descriptor);
            return io_failure(error_number);
        }
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(descriptor);
        // Changed since it was looked at.
        if (auto what = not_a_file(opened, info)) return Failure{Error::Io(std::move(*what))};
        return Failure{Error::Io(opened + " is a folder, not a wallet file")};
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        int error_number = errno;
        ::close(descriptor);
        return io_failure(error_number);
    }
    return ReadOnlyFile(descriptor, std::move(opened), static_cast<std::uint64_t>(info.st_size));
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      size_(other.size_) {}

ReadOnlyFile::~ReadOnlyFile() {
    close();
}

void ReadOnlyFile::close() noexcept {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

error::Result<std::size_t> ReadOnlyFile::read_once(std::span<std::uint8_t> buffer) {
    ssize_t count;
    do {
        count = ::read(descriptor_, buffer.data(), buffer.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0) return io_failure(errno);
    return static_cast<std::size_t>(count);
}

error::Result<std::size_t> ReadOnlyFile::read_fully(std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        auto count = read_once(buffer.subspan(filled));
        if (!count) return count.failure();
        if (*count == 0) break;
        filled += *count;
    }
    return filled;
}

error::Result<std::size_t> ReadOnlyFile::read_at(std::uint64_t offset,
                                                 std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        ssize_t count;
        do {
            count = ::pread(descriptor_, buffer.data() + filled, buffer.size() - filled,
                            static_cast<off_t>(offset + filled));
        } while (count < 0 && errno == EINTR);
        if (count < 0) return io_failure(errno);
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    return filled;
}

error::Result<kesto::SecureBytes> ReadOnlyFile::read_whole(std::span<const std::uint8_t> head) {
    if (size_ > SIZE_MAX / 2) return io_failure(EFBIG);
    std::size_t size = std::max<std::size_t>(static_cast<std::size_t>(size_), head.size());
    kesto::SecureBytes image;
    try {
        image.resize(size);
    } catch (const std::bad_alloc&) {
        return io_failure(ENOMEM);
    }
    std::copy(head.begin(), head.end(), image.begin());
    auto count = read_fully(std::span(image).subspan(head.size()));
    if (!count) return count.failure();
    // A file that shrank while it was read is taken as far as it went.
    image.resize(head.size() + *count);
    return image;
}

bool locked_by_another_process(const std::string& path) {
    int descriptor;
    do {
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return false;
    // F_GETLK only asks: it takes no lock and changes nothing.  A write lock conflicts with
    // any lock another process holds; our own process's locks are never reported.
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    query.l_start = 0;
    query.l_len = 0;
    const bool held = ::fcntl(descriptor, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
    ::close(descriptor);
    return held;
}

}  // namespace walletdat::storage
