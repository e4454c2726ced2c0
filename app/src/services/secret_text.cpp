/*
 * Keeps a secret text in a plain heap array of capacity_ + 1 bytes. Since the array's own deleter
 * wipes nothing, each path that gives it up goes through release(), which zeroes it first.
 */
#include "services/secret_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kesto {

void wipeBytes(void* data, std::size_t size) noexcept {
    if (size != 0) explicit_bzero(data, size);
}

SecretText::SecretText(QByteArrayView text) {
    append(text);
}

SecretText::SecretText(SecretText&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        // Must come before the move: assigning to data_ would free the old array with its text
        // still in it.
        release();
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void SecretText::reserve(qsizetype size) {
    if (size <= capacity_) return;
    // A new array rather than a resize in place, so that the old one can be wiped once its text is
    // copied.
    auto larger = std::make_unique<char[]>(static_cast<std::size_t>(size) + 1);
    if (data_) std::memcpy(larger.get(), data_.get(), static_cast<std::size_t>(size_));
    larger[size_] = '\0';
    const qsizetype kept = size_;
    release();
    data_ = std::move(larger);
    size_ = kept;
    capacity_ = size;
}

void SecretText::append(QByteArrayView text) {
    if (text.isEmpty()) return;
    if (size_ + text.size() > capacity_) reserve(std::max(size_ + text.size(), 2 * capacity_));
    std::memcpy(data_.get() + size_, text.data(), static_cast<std::size_t>(text.size()));
    size_ += text.size();
    data_[size_] = '\0';
}

void SecretText::wipe() noexcept {
    if (data_) wipeBytes(data_.get(), static_cast<std::size_t>(capacity_) + 1);
    size_ = 0;
}

SecretText::~SecretText() {
    release();
}

void SecretText::release() noexcept {
    // Before the reset, as wipe() needs both the array and capacity_ to reach every byte.
    wipe();
    data_.reset();
    capacity_ = 0;
}

}  // namespace kesto
