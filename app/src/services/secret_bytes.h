#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kesto {

// A secret (key bytes, a passphrase, a private key in hex or WIF, a request that carries one) in
// memory of its own: it can be moved but never copied, so it lives in one place, and it is
// overwritten with zeros when it grows, is wiped or is dropped. Its memory is the secret heap's
// (locked, left out of core dumps), as the wallet core's is. The bytes are always followed by a
// NUL, so that a text reads as a C string.
class SecretBytes {
  public:
    SecretBytes() = default;
    // `size` zero bytes.
    explicit SecretBytes(std::size_t size);
    // A copy of `text`; wiping the original is the caller's part.
    explicit SecretBytes(QByteArrayView text);
    // A copy of `bytes`; wiping the original is the caller's part.
    static SecretBytes copyOf(std::span<const std::uint8_t> bytes);
    // The UTF-8 form of `text`, encoded straight into the buffer so that no other copy is made.
    static SecretBytes fromUtf8(QStringView text);

    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes();

    // Makes room for `size` bytes in all, so that appending up to there moves nothing.
    void reserve(qsizetype size);
    void append(QByteArrayView text);
    void append(char byte) { append(QByteArrayView(&byte, 1)); }

    std::uint8_t* data() noexcept { return bytes_; }
    const std::uint8_t* data() const noexcept { return bytes_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    bool isEmpty() const noexcept { return empty(); }
    std::span<std::uint8_t> span() noexcept { return {bytes_, size_}; }
    std::span<const std::uint8_t> span() const noexcept { return {bytes_, size_}; }
    // The bytes read as text: a passphrase's UTF-8, a key's hex digits.
    std::string_view text() const noexcept { return {chars(), size_}; }
    QByteArrayView view() const noexcept { return {chars(), qsizetype(size_)}; }
    // The bytes followed by a NUL; "" when empty.
    const char* c_str() const noexcept { return bytes_ ? chars() : ""; }

    // Overwrites every byte with zeros; the buffer is empty afterwards. The memory is kept for
    // reuse and released, wiped, when the buffer is dropped.
    void wipe() noexcept;

    friend bool operator==(const SecretBytes& a, const SecretBytes& b) {
        return a.view() == b.view();
    }

  private:
    const char* chars() const noexcept { return reinterpret_cast<const char*>(bytes_); }
    void release() noexcept;

    std::uint8_t* bytes_ = nullptr;  // capacity_ + 1 bytes of the secret heap, or null
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // bytes before the NUL's place
};

// Overwrites `size` bytes at `data` with zeros in a way the compiler keeps.
void wipeBytes(void* data, std::size_t size) noexcept;

}  // namespace kesto
