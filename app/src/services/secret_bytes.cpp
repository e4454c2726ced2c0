/*
 * Keeps a secret in one block of the secret heap, owned by one object at a time. The block is
 * capacity_ + 1 bytes long, the extra one for the NUL, and wiping and releasing both cover that
 * full length. Growth goes through reserve(), which moves the bytes to a new block, so pointers
 * and views taken earlier no longer hold.
 */
#include "services/secret_bytes.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/secret/secret_heap.h"

namespace kesto {

void wipeBytes(void* data, std::size_t size) noexcept {
    if (size != 0) explicit_bzero(data, size);
}

SecretBytes::SecretBytes(std::size_t size) {
    // reserve() zeroes the new block, so the size can be set without writing the bytes. Size 0
    // allocates nothing and data() stays null.
    reserve(qsizetype(size));
    size_ = size;
}

SecretBytes::SecretBytes(QByteArrayView text) {
    append(text);
}

SecretBytes SecretBytes::copyOf(std::span<const std::uint8_t> bytes) {
    SecretBytes copy(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.data());
    return copy;
}

SecretBytes SecretBytes::fromUtf8(QStringView text) {
    QStringEncoder encoder(QStringEncoder::Utf8);
    SecretBytes encoded;
    encoded.reserve(encoder.requiredSpace(text.size()));
    char* start = reinterpret_cast<char*>(encoded.data());
    // requiredSpace() is an upper bound, so the size is taken from where the encoder stopped. The
    // NUL after it is already there from reserve().
    if (start) encoded.size_ = std::size_t(encoder.appendToBuffer(start, text) - start);
    return encoded;
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        release();
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void SecretBytes::reserve(qsizetype size) {
    const auto wanted = static_cast<std::size_t>(std::max<qsizetype>(size, 0));
    if (wanted <= capacity_) return;
    // Zeros from the start, so the NUL after the bytes is there whatever their size.
    auto* larger = static_cast<std::uint8_t*>(allocate_secret(wanted + 1));
    std::memset(larger, 0, wanted + 1);
    if (bytes_) std::memcpy(larger, bytes_, size_);
    // release() resets size_, so it is set aside first.
    const std::size_t kept = size_;
    release();
    bytes_ = larger;
    size_ = kept;
    capacity_ = wanted;
}

void SecretBytes::append(QByteArrayView text) {
    if (text.isEmpty()) return;
    const auto added = static_cast<std::size_t>(text.size());
    // At least doubles: a full 16 bytes plus 1 grows to 32, plus 40 to 56. `text` must not view
    // this buffer, whose old block is gone before the copy below.
    if (size_ + added > capacity_) reserve(qsizetype(std::max(size_ + added, 2 * capacity_)));
    std::memcpy(bytes_ + size_, text.data(), added);
    size_ += added;
    bytes_[size_] = 0;
}

void SecretBytes::wipe() noexcept {
    if (bytes_) wipeBytes(bytes_, capacity_ + 1);
    size_ = 0;
}

SecretBytes::~SecretBytes() {
    release();
}

void SecretBytes::release() noexcept {
    if (bytes_) release_secret(bytes_, capacity_ + 1);
    bytes_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

}  // namespace kesto
