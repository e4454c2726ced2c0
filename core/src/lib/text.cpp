#include "lib/text.h"

#include <optional>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace dwc {
namespace {

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// The well-formed UTF-8 sequence at the start of the bytes, if there is one.
std::optional<Decoded> decode_utf8(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return Decoded{lead, 1};
    std::size_t length;
    char32_t value;
    char32_t minimum;
    if ((lead & 0xe0) == 0xc0) {
        length = 2, value = lead & 0x1f, minimum = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, value = lead & 0x0f, minimum = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (bytes.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return std::nullopt;
        value = value << 6 | (byte(i) & 0x3f);
    }
    if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return std::nullopt;
    return Decoded{value, length};
}

// Length of the white-space code point that ends the text, or 0.
std::size_t trailing_white_space(std::string_view text) {
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        const auto decoded = decode_utf8(text.substr(text.size() - length));
        if (decoded && decoded->length == length) return is_white_space(decoded->code_point) ? length : 0;
    }
    return 0;
}

enum class Case { lower, upper };

std::string map_case(std::string_view text, Case to) {
    std::string out;
    out.reserve(text.size());
    // Well-formed stretches go through the Unicode mapping whole (it depends on context);
    // stray bytes are kept as they are.
    std::size_t start = 0;
    const auto flush = [&](std::size_t end) {
        if (end == start) return;
        auto run = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data() + start,
                                                                 static_cast<std::int32_t>(end - start)));
        if (to == Case::lower)
            run.toLower(icu::Locale::getRoot());
        else
            run.toUpper(icu::Locale::getRoot());
        run.toUTF8String(out);
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const auto decoded = decode_utf8(text.substr(at));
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
        const auto decoded = decode_utf8(text);
        if (!decoded || !is_white_space(decoded->code_point)) break;
        text.remove_prefix(decoded->length);
    }
    while (const std::size_t length = trailing_white_space(text)) text.remove_suffix(length);
    return text;
}

std::string to_lower_case(std::string_view text) { return map_case(text, Case::lower); }

std::string to_upper_case(std::string_view text) { return map_case(text, Case::upper); }

std::size_t count_code_points(std::string_view text) noexcept {
    std::size_t count = 0;
    while (!text.empty()) {
        const auto decoded = decode_utf8(text);
        text.remove_prefix(decoded ? decoded->length : 1);
        ++count;
    }
    return count;
}

}  // namespace dwc
