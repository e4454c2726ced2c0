#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/secret/secure_bytes.h"
#include "error/error.h"

namespace walletdat::storage {

// A file opened for reading only; closed when dropped.
class ReadOnlyFile {
  public:
    // Opens `path`, or the "wallet.dat" inside it when it names a folder.  Returns: the file,
    // or Io for anything but a regular file (a named pipe or device answers at once).
    static error::Result<ReadOnlyFile> open(const std::string& path);

    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;
    ~ReadOnlyFile();

    // The path of the file actually opened.
    const std::string& path() const noexcept { return path_; }
    std::uint64_t size() const noexcept { return size_; }

    // One read call of up to `buffer.size()` bytes. Returns: the count read.
    error::Result<std::size_t> read_once(std::span<std::uint8_t> buffer);
    // Reads until the buffer is full or the file ends.  Returns: the count read.
    error::Result<std::size_t> read_fully(std::span<std::uint8_t> buffer);
    // The same from `offset`, leaving the read position alone.
    error::Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer);
    // Reads the whole file into one buffer of its size, starting with `head`, the bytes
    // already read from its start.
    error::Result<kesto::SecureBytes> read_whole(std::span<const std::uint8_t> head);
    void close() noexcept;

  private:
    ReadOnlyFile(int descriptor, std::string path, std::uint64_t size)
        : descriptor_(descriptor), path_(std::move(path)), size_(size) {}

    int descriptor_;
    std::string path_;
    std::uint64_t size_;
};

// True when the file at `path` exists and another process holds an fcntl lock on it, as a
// running node holds the ".walletlock" beside the wallets it has open.  Creates nothing.
bool locked_by_another_process(const std::string& path);

// The system's text for an errno value.
std::string system_error_text(int error_number);

}  // namespace walletdat::storage
