#include "common/encoding/base58.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "common/crypto/hash.h"

namespace kesto {
namespace {

constexpr std::string_view alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

int alphabet_index(char c) {
    const auto at = alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// 58^5, the largest power of 58 below 2^32: the number is held in limbs of five digits each.
constexpr std::uint64_t limb_base = 58ull * 58 * 58 * 58 * 58;
constexpr std::size_t digits_per_limb = 5;
constexpr std::uint32_t powers_of_58[digits_per_limb] = {1, 58, 58 * 58, 58 * 58 * 58,
                                                         58 * 58 * 58 * 58};

// Limbs for this many bytes: log(256) / log(58) < 1.38 digits per byte, and room to spare.
constexpr std::size_t limbs_for(std::size_t bytes) {
    return (bytes * 138 / 100) / digits_per_limb + 2;
}

// The longest input whose limbs stay on the stack: an extended key with its checksum.  The
// addresses and WIFs made by the thousand when a wallet is opened fit as well.
constexpr std::size_t longest_on_stack = 82;

// The bytes of `head` followed by those of `tail`, read as one string without a copy.
struct Joined {
    std::span<const std::uint8_t> head;
    std::span<const std::uint8_t> tail;

    std::size_t size() const { return head.size() + tail.size(); }
    std::uint8_t operator[](std::size_t i) const {
        return i < head.size() ? head[i] : tail[i - head.size()];
    }
};

template <typename Text>
Text encode(Joined bytes) {
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
    const std::size_t rest = bytes.size() - zeros;
    // Limbs, least significant first, may hold a secret (a WIF's), so they are wiped.
    WipedArray<std::uint32_t, limbs_for(longest_on_stack)> local{};
    std::vector<std::uint32_t, WipingAllocator<std::uint32_t>> heap;
    std::span<std::uint32_t> limbs(local);
    if (limbs_for(rest) > local.size()) {
        heap.resize(limbs_for(rest));
        limbs = heap;
    }
    std::size_t used = 0;
    // Four bytes at a time: a limb times 2^32 plus a carry stays below 2^64.
    std::size_t i = zeros;
    const std::size_t leading = rest % 4;
    while (i < bytes.size()) {
        const std::size_t take = i == zeros && leading != 0 ? leading : 4;
        std::uint64_t carry = 0;
        for (std::size_t k = 0; k < take; ++k) carry = carry << 8 | bytes[i + k];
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
    // The top limb's digits after its leading zeros, then five digits of every lower limb;
    // each limb is split by the constant 58, five digits at a time.
    std::size_t top_digits = 0;
    if (used > 0)
        while (top_digits < digits_per_limb && limbs[used - 1] >= powers_of_58[top_digits])
            ++top_digits;
    Text out;
    out.reserve(zeros + (used == 0 ? 0 : (used - 1) * digits_per_limb + top_digits));
    for (std::size_t k = 0; k < zeros; ++k) out.push_back('1');
    WipedArray<char, digits_per_limb> digits{};
    for (std::size_t j = used; j-- > 0;) {
        std::uint32_t limb = limbs[j];
        for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
            *digit = alphabet[limb % 58];
            limb /= 58;
        }
        const std::size_t count = j == used - 1 ? top_digits : digits_per_limb;
        out.append(std::string_view(digits.data(), digits.size()).substr(digits.size() - count));
    }
    return out;
}

template <typename Text>
Text encode_check(std::span<const std::uint8_t> bytes) {
    const Hash256 checksum = sha256d(bytes);
    return encode<Text>({bytes, std::span(checksum).first(4)});
}

}  // namespace

std::string base58_encode(std::span<const std::uint8_t> bytes) {
    return encode<std::string>({bytes, {}});
}

SecureText base58_encode_secret(std::span<const std::uint8_t> bytes) {
    return encode<SecureText>({bytes, {}});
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
