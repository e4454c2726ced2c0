/*
 * Trims, case-maps and counts UTF-8 text that may hold malformed bytes. The walks rest on
 * kesto::decode_utf8: a decoded code point moves them on by its own length, while a byte that
 * doesn't decode ends the trimming and is otherwise copied or counted by itself. No state is kept
 * between calls, and trimming returns a view into the caller's bytes, which must outlive it.
 */
#include "lib/text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "common/encoding/utf8.h"

namespace dwc {
namespace {

// Length of the white-space code point that ends the text, or 0.
std::size_t trailing_white_space(std::string_view text) {
    // The start of the last code point isn't known, so suffixes of 1 to 4 bytes are tried until
    // one decodes over its full length. For U+3000 (E3 80 80) the suffixes 80 and 80 80 fail and
    // the third gives 3.
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        const auto decoded = kesto::decode_utf8(text.substr(text.size() - length));
        if (decoded && decoded->length == length)
            return is_white_space(decoded->value) ? length : 0;
    }
    return 0;
}

enum class Case { lower, upper };

std::string map_case(std::string_view text, Case to) {
    std::string out;
    // Only a first guess, as a mapping can change the length: U+0130 takes 2 bytes, its lower case
    // 3.
    out.reserve(text.size());
    // Well-formed stretches go through the Unicode mapping whole (it depends on context);
    // stray bytes are kept as they are.
    std::size_t start = 0;
    // Maps the bytes from `start` to `end` and appends them to `out`. Two stray bytes in a row
    // leave an empty stretch between them, which adds nothing.
    const auto flush = [&](std::size_t end) {
        if (end == start) return;
        auto run = icu::UnicodeString::fromUTF8(
            icu::StringPiece(text.data() + start, static_cast<std::int32_t>(end - start)));
        if (to == Case::lower)
            run.toLower(icu::Locale::getRoot());
        else
            run.toUpper(icu::Locale::getRoot());
        run.toUTF8String(out);
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const auto decoded = kesto::decode_utf8(text.substr(at));
        if (decoded) {
            at += decoded->length;
            continue;
        }
        flush(at);
        out.push_back(text[at]);
        start = ++at;
    }
    flush(at);
    return out;
}

}  // namespace

bool is_white_space(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
           c == 0x205f || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) noexcept {
    for (;;) {
        const auto decoded = kesto::decode_utf8(text);
        if (!decoded || !is_white_space(decoded->value)) break;
        text.remove_prefix(decoded->length);
    }
    while (const std::size_t length = trailing_white_space(text)) text.remove_suffix(length);
    return text;
}

std::string to_lower_case(std::string_view text) {
    return map_case(text, Case::lower);
}

std::string to_upper_case(std::string_view text) {
    return map_case(text, Case::upper);
}

std::size_t count_code_points(std::string_view text) noexcept {
    std::size_t count = 0;
    while (!text.empty()) {
        const auto decoded = kesto::decode_utf8(text);
        text.remove_prefix(decoded ? decoded->length : 1);
        ++count;
    }
    return count;
}

}  // namespace dwc
