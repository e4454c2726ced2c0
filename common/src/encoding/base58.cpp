#include "encoding/base58.h"

#include <algorithm>

#include "crypto/hash.h"

namespace kesto {
namespace {

constexpr std::string_view alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

int alphabet_index(char c) {
    const auto at = alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

template <typename Text>
Text encode(std::span<const std::uint8_t> bytes) {
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
    // log(256) / log(58) < 1.38: enough base-58 digits for the rest.
    SecureBytes digits((bytes.size() - zeros) * 138 / 100 + 1, 0);
    std::size_t used = 0;
    for (std::size_t i = zeros; i < bytes.size(); ++i) {
        unsigned carry = bytes[i];
        std::size_t j = 0;
        for (auto it = digits.rbegin(); (carry != 0 || j < used) && it != digits.rend(); ++it, ++j) {
            carry += 256u * *it;
            *it = static_cast<std::uint8_t>(carry % 58);
            carry /= 58;
        }
        used = j;
    }
    auto first = digits.begin() + static_cast<std::ptrdiff_t>(digits.size() - used);
    while (first != digits.end() && *first == 0) ++first;
    Text out;
    out.reserve(zeros + used);
    for (std::size_t i = 0; i < zeros; ++i) out.push_back('1');
    for (auto it = first; it != digits.end(); ++it) out.push_back(alphabet[*it]);
    return out;
}

template <typename Text>
Text encode_check(std::span<const std::uint8_t> bytes) {
    SecureBytes with_checksum(bytes.begin(), bytes.end());
    const Hash256 checksum = sha256d(bytes);
    with_checksum.insert(with_checksum.end(), checksum.begin(), checksum.begin() + 4);
    return encode<Text>(with_checksum);
}

}  // namespace

std::string base58_encode(std::span<const std::uint8_t> bytes) { return encode<std::string>(bytes); }

SecureText base58_encode_secret(std::span<const std::uint8_t> bytes) {
    return encode<SecureText>(bytes);
}

std::string base58check_encode(std::span<const std::uint8_t> bytes) {
    return encode_check<std::string>(bytes);
}

SecureText base58check_encode_secret(std::span<const std::uint8_t> bytes) {
    return encode_check<SecureText>(bytes);
}

std::variant<SecureBytes, Base58BadCharacter> base58_decode(std::string_view text) {
    std::size_t zeros = 0;
    while (zeros < text.size() && text[zeros] == '1') ++zeros;
    // log(58) / log(256) < 0.733: enough bytes for the rest.
    SecureBytes bytes((text.size() - zeros) * 733 / 1000 + 1, 0);
    std::size_t used = 0;
    for (std::size_t i = zeros; i < text.size(); ++i) {
        const int value = alphabet_index(text[i]);
        if (value < 0) return Base58BadCharacter{i};
        unsigned carry = static_cast<unsigned>(value);
        std::size_t j = 0;
        for (auto it = bytes.rbegin(); (carry != 0 || j < used) && it != bytes.rend(); ++it, ++j) {
            carry += 58u * *it;
            *it = static_cast<std::uint8_t>(carry & 0xff);
            carry >>= 8;
        }
        used = j;
    }
    auto first = bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() - used);
    while (first != bytes.end() && *first == 0) ++first;
    SecureBytes out(zeros, 0);
    out.insert(out.end(), first, bytes.end());
    return out;
}

bool base58_checksum_ok(std::span<const std::uint8_t> decoded) {
    if (decoded.size() < 4) return false;
    const auto body = decoded.first(decoded.size() - 4);
    const Hash256 checksum = sha256d(body);
    return std::equal(checksum.begin(), checksum.begin() + 4, decoded.end() - 4);
}

}  // namespace kesto
