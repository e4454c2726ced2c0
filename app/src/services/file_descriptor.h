#pragma once

#include <QByteArrayView>

#include <utility>

namespace kesto {

// A file descriptor that closes itself; `close` reports the error of an explicit close, which
// a writer must check: it may be where a full disk shows.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    ~FileDescriptor();

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    int close() noexcept;

  private:
    int fd_;
};

// Writes all of `data` to `fd`, again after each short write or interruption.
// Returns: whether every byte was written; errno says why not.
bool writeAll(int fd, QByteArrayView data);

}  // namespace kesto
