/*
 * Closes a descriptor once, by its current owner, and writes whole buffers through short writes;
 * -1 marks an owner holding nothing.
 */
#include "services/file_descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace kesto {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Moving onto itself would keep a closed number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int FileDescriptor::close() noexcept {
    const int result = ::close(fd_);
    // Given up even when the close fails, so the destructor can't close a number since reused.
    fd_ = -1;
    return result;
}

bool writeAll(int fd, QByteArrayView data) {
    const char* next = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<std::size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

}  // namespace kesto
