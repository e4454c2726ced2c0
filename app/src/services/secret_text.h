#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <memory>

namespace kesto {

// A secret text (a private key in hex or WIF, a request that carries one) in memory of its
// own: never shared, never copied, and overwritten with zeros when it grows, is wiped or is
// dropped. Holds UTF-8 bytes, always followed by a NUL.
class SecretText {
  public:
    SecretText() = default;
    // Copies `text`; the caller wipes its own copy.
    explicit SecretText(QByteArrayView text);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText();

    // Makes room for `size` bytes in all, so that appending up to there moves nothing.
    void reserve(qsizetype size);
    void append(QByteArrayView text);
    void append(char byte) { append(QByteArrayView(&byte, 1)); }

    QByteArrayView view() const { return {data_.get(), size_}; }
    // The bytes followed by a NUL; "" when empty.
    const char* c_str() const { return data_ ? data_.get() : ""; }
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }

    // Overwrites every byte with zeros; the text is empty afterwards. The memory is kept for
    // reuse and released, wiped, when the text is dropped.
    void wipe() noexcept;

    friend bool operator==(const SecretText& a, const SecretText& b) {
        return a.view() == b.view();
    }

  private:
    void release() noexcept;

    std::unique_ptr<char[]> data_;
    qsizetype size_ = 0;
    qsizetype capacity_ = 0;  // bytes before the NUL's place
};

// Overwrites `size` bytes at `data` with zeros in a way the compiler keeps.
void wipeBytes(void* data, std::size_t size) noexcept;

}  // namespace kesto
