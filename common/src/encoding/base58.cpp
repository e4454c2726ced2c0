#include "encoding/base58.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "crypto/hash.h"

namespace kesto {
namespace {

constexpr std::string_view alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

int alphabet_index(char c) {
    const auto at = alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// 58^5, the largest power of 58 below 2^32: the number is held in limbs of five digits each.
constexpr std::uint64_t limb_base = 58ull * 58 * 58 * 58 * 58;
constexpr int digits_per_limb = 5;

template <typename Text>
Text encode(std::span<const std::uint8_t> bytes) {
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
    const std::span<const std::uint8_t> rest = bytes.subspan(zeros);
    // log(256) / log(58) < 1.38: enough base-58 digits for the rest.  Limbs, least
    // significant first, may hold a secret (a WIF's), so they are wiped.
    std::vector<std::uint32_t, WipingAllocator<std::uint32_t>> limbs(
        (rest.size() * 138 / 100) / digits_per_limb + 2, 0);
    std::size_t used = 0;
    // Four bytes at a time: a limb times 2^32 plus a carry stays below 2^64.
    std::size_t i = 0;
    const std::size_t head = rest.size() % 4;
    while (i < rest.size()) {
        const std::size_t take = i == 0 && head != 0 ? head : 4;
        std::uint64_t carry = 0;
        for (std::size_t k = 0; k < take; ++k) carry = carry << 8 | rest[i + k];
        const int shift = static_cast<int>(8 * take);
        i += take;
        std::size_t j = 0;
        for (; j < used || carry != 0; ++j) {
            const std::uint64_t value = (static_cast<std::uint64_t>(limbs[j]) << shift) + carry;
            limbs[j] = static_cast<std::uint32_t>(value % limb_base);
            carry = value / limb_base;
        }
        used = j;
    }
    SecureBytes digits;
    digits.reserve(used * digits_per_limb);
    for (std::size_t j = 0; j < used; ++j) {
        std::uint32_t limb = limbs[j];
        for (int k = 0; k < digits_per_limb; ++k) {
            digits.push_back(static_cast<std::uint8_t>(limb % 58));
            limb /= 58;
        }
    }
    while (!digits.empty() && digits.back() == 0) digits.pop_back();
    Text out;
    out.reserve(zeros + digits.size());
    for (std::size_t k = 0; k < zeros; ++k) out.push_back('1');
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) out.push_back(alphabet[*it]);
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

std::string base58_encode(std::span<const std::uint8_t> bytes) {
    return encode<std::string>(bytes);
}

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
