#pragma once

#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace kesto {

// A buffer of fixed size for a secret (key bytes, a passphrase, a key's hex digits): it can be
// moved but not copied, so the secret lives in one place, and it is zeroed when dropped.
class SecretBytes {
  public:
    SecretBytes() = default;
    // `size` zero bytes.
    explicit SecretBytes(std::size_t size);
    // A copy of `bytes`; wiping the original is the caller's part.
    static SecretBytes copyOf(std::span<const std::uint8_t> bytes);
    // The UTF-8 form of `text`, encoded straight into the buffer so that no other copy is made.
    static SecretBytes fromUtf8(QStringView text);

    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes();

    std::uint8_t* data() noexcept { return bytes_.get(); }
    const std::uint8_t* data() const noexcept { return bytes_.get(); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::span<std::uint8_t> span() noexcept { return {bytes_.get(), size_}; }
    std::span<const std::uint8_t> span() const noexcept { return {bytes_.get(), size_}; }
    // The bytes read as text: a passphrase's UTF-8, a key's hex digits.
    std::string_view text() const noexcept {
        return {reinterpret_cast<const char*>(bytes_.get()), size_};
    }

  private:
    void release() noexcept;

    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace kesto
