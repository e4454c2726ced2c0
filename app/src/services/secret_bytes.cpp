#include "services/secret_bytes.h"

#include <QStringEncoder>

#include <sodium.h>

#include <algorithm>
#include <utility>

namespace kesto {

SecretBytes::SecretBytes(std::size_t size)
    : bytes_(size ? std::make_unique<std::uint8_t[]>(size) : nullptr), size_(size) {}

SecretBytes SecretBytes::copyOf(std::span<const std::uint8_t> bytes) {
    SecretBytes copy(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.data());
    return copy;
}

SecretBytes SecretBytes::fromUtf8(QStringView text) {
    QStringEncoder encoder(QStringEncoder::Utf8);
    SecretBytes room(encoder.requiredSpace(text.size()));
    char* end = encoder.appendToBuffer(reinterpret_cast<char*>(room.data()), text);
    const auto length = static_cast<std::size_t>(end - reinterpret_cast<char*>(room.data()));
    return copyOf(room.span().first(length));
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        release();
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SecretBytes::~SecretBytes() {
    release();
}

void SecretBytes::release() noexcept {
    if (bytes_) sodium_memzero(bytes_.get(), size_);
    bytes_.reset();
    size_ = 0;
}

}  // namespace kesto
