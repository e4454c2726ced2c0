/*
 * Turns JSON text into a tree of JsonValue in one forward pass, with offset_ as the position all
 * the reading methods share. read_value looks at the next byte and picks the method for that kind
 * of value; arrays and objects go through visit_array and visit_object, whose visitors call
 * read_value again for what they contain. Finished elements and members wait in two shared vectors
 * until their container closes and takes its own. The first failure ends the reading, and its
 * message carries the line and column. To accept exactly one value, call read_value and then
 * expect_end.
 */
#include "ffi/json_reader.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <system_error>
#include <utility>

#include "common/encoding/decimal.h"

namespace dwc {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Encodes a code point in one to four bytes, each byte after the first carrying six bits. U+00E9
// becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29. Surrogates must be combined or
// refused before the call, since 0xD800 would be written here as three bytes like any other value.
void append_utf8(kesto::SecureText& out, unsigned code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

// Whether a decimal number whose digits overflowed a double is too large (rather than too
// small, which reads as zero): its integer digits, or its exponent, say so.
bool magnitude_overflows(std::string_view number) {
    // The sign has no bearing on magnitude, and dropping it leaves the digits at the front.
    if (!number.empty() && number.front() == '-') number.remove_prefix(1);
    const std::size_t exponent_at = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, exponent_at);
    // Decimal position of the first non-zero digit, relative to the point.
    long long leading = 0;
    const std::size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const std::size_t first_whole = whole.find_first_not_of('0');
    if (first_whole != std::string_view::npos) {
        // Counts the whole digits from the first non-zero one on: 120.5 gives 3.
        leading = static_cast<long long>(whole.size() - first_whole);
    } else if (point != std::string_view::npos) {
        // Without a non-zero whole digit, each zero after the point moves the first digit that
        // counts one place down: 0.001 gives -2.
        const std::string_view fraction = mantissa.substr(point + 1);
        const std::size_t first = fraction.find_first_not_of('0');
        // Every digit is zero, so no exponent can make the number large.
        if (first == std::string_view::npos) return false;
        leading = -static_cast<long long>(first);
    } else {
        return false;
    }
    long long exponent = 0;
    if (exponent_at != std::string_view::npos) {
        std::string_view digits = number.substr(exponent_at + 1);
        bool negative = false;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        for (const char c : digits) {
            // The cap keeps a very long exponent from overflowing: before min applies, the value
            // is at most 10,000,000,009, which fits a long long.
            exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000LL);
        }
        if (negative) exponent = -exponent;
    }
    // Only the direction is decided here, as the caller already knows that the number lies outside
    // a double's range. 1e400 gives 1 + 400, too large; 0.001e-400 gives -2 - 400, too small.
    return leading + exponent > 0;
}

// The entries one array or object adds to the reader's open entries, which are dropped when
// its reading ends, whether it is read whole or fails.
template <typename Entry>
class OpenRange {
  public:
    // Remembers an index rather than an iterator, because pushing further entries may reallocate
    // the vector.
    explicit OpenRange(std::vector<Entry>& open) noexcept : open_(open), first_(open.size()) {}
    OpenRange(const OpenRange&) = delete;
    OpenRange& operator=(const OpenRange&) = delete;
    // Cuts the vector back to its length at construction. Ranges nest like the containers they
    // stand for, so an inner one has to end before the outer container pushes its next entry.
    ~OpenRange() { open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(first_), open_.end()); }

    // The entries, moved into a vector of their own size.
    std::vector<Entry> take() {
        // Leaves moved-from entries behind for the destructor to erase, so it is meant to be
        // called once, when the container is complete.
        return std::vector<Entry>(
            std::make_move_iterator(open_.begin() + static_cast<std::ptrdiff_t>(first_)),
            std::make_move_iterator(open_.end()));
    }

  private:
    std::vector<Entry>& open_;
    std::size_t first_;
};

}  // namespace

void JsonReader::skip_whitespace() noexcept {
    while (!at_end()) {
        const char c = peek();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        advance();
    }
}

std::string JsonReader::error_at(std::string_view message, std::size_t end) const {
    // error_at_next passes one byte beyond the position, which at the end of the text would point
    // past it.
    end = std::min(end, text_.size());
    const std::string_view read = text_.substr(0, end);
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
    const std::size_t line_start = read.rfind('\n');
    const std::size_t column = line_start == std::string_view::npos ? end : end - line_start - 1;
    return std::string(message) + " at line " + kesto::decimal(line) + " column " +
           kesto::decimal(column);
}

std::string JsonReader::error(std::string_view message) const {
    return error_at(message, offset_);
}

// For a byte that was only peeked at: the column then includes the offending byte, as if it had
// been passed. Where the byte has already been passed, error() gives the same column.
std::string JsonReader::error_at_next(std::string_view message) const {
    return error_at(message, offset_ + 1);
}

kesto::Result<void> JsonReader::enter() {
    // Decrements before testing, so a budget of 3 allows two containers open at once and refuses
    // the third. leave() gives the level back only when a container closes properly; after a
    // failure the level stays taken.
    if (--budget_ == 0) return kesto::Failure{error_at_next(ffi::message::recursion_limit)};
    return {};
}

kesto::Result<void> JsonReader::expect_end() {
    skip_whitespace();
    if (!at_end()) return kesto::Failure{error_at_next(ffi::message::trailing_characters)};
    return {};
}

// Leaves the position just after the value; white space that follows is for the caller to skip.
// Recursion happens only through read_array and read_object, so the nesting budget also bounds the
// depth of the call stack.
kesto::Result<JsonValue> JsonReader::read_value() {
    skip_whitespace();
    if (at_end()) return kesto::Failure{error(ffi::message::eof_in_value)};
    switch (peek()) {
        case 'n':
            return read_ident("null", JsonValue{});
        case 't':
            return read_ident("true", JsonValue(true));
        case 'f':
            return read_ident("false", JsonValue(false));
        case '"': {
            auto text = read_string();
            if (!text) return std::move(text).failure();
            return JsonValue(std::move(*text));
        }
        case '[':
            return read_array();
        case '{':
            return read_object();
        default:
            if (peek() == '-' || is_digit(peek())) return read_number();
            return kesto::Failure{error_at_next(ffi::message::expected_value)};
    }
}

// Returns the ready-made value once every letter matches. It stops after the last letter, so in
// "nullx" the x is left for whatever is read next, which refuses it.
kesto::Result<JsonValue> JsonReader::read_ident(std::string_view ident, JsonValue value) {
    for (const char expected : ident) {
        if (at_end()) return kesto::Failure{error(ffi::message::eof_in_value)};
        const char c = peek();
        // Passing the byte before comparing makes the error column include the wrong letter:
        // "nulx" fails at column 4.
        advance();
        if (c != expected) return kesto::Failure{error(ffi::message::expected_ident)};
    }
    return value;
}

// Checks the JSON grammar by hand first, then converts the matched span. An integer that fits
// becomes an unsigned or signed 64-bit value; everything else becomes a double.
kesto::Result<JsonValue> JsonReader::read_number() {
    const std::size_t start = offset_;
    const bool negative = peek() == '-';
    if (negative) advance();
    if (at_end() || !is_digit(peek()))
        return kesto::Failure{error_at_next(ffi::message::invalid_number)};
    // A leading zero must stand alone before the point or exponent: 0.5 is read, 01 is refused at
    // the 1.
    if (peek() == '0') {
        advance();
        if (!at_end() && is_digit(peek()))
            return kesto::Failure{error_at_next(ffi::message::invalid_number)};
    } else {
        while (!at_end() && is_digit(peek())) advance();
    }
    bool integer = true;
    if (!at_end() && peek() == '.') {
        integer = false;
        advance();
        if (at_end() || !is_digit(peek()))
            return kesto::Failure{error_at_next(ffi::message::invalid_number)};
        while (!at_end() && is_digit(peek())) advance();
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
        integer = false;
        advance();
        if (!at_end() && (peek() == '+' || peek() == '-')) advance();
        if (at_end() || !is_digit(peek()))
            return kesto::Failure{error_at_next(ffi::message::invalid_number)};
        while (!at_end() && is_digit(peek())) advance();
    }
    const std::string_view number = text_.substr(start, offset_ - start);
    if (integer) {
        // The magnitude is parsed without its sign, as from_chars for an unsigned type takes no
        // minus.
        const char* first = number.data() + (negative ? 1 : 0);
        const char* last = number.data() + number.size();
        std::uint64_t magnitude = 0;
        const auto [end, status] = std::from_chars(first, last, magnitude);
        // An integer too large for 64 bits fails this test and falls through to the double
        // conversion, so 18446744073709551616 is read as a double, possibly losing digits.
        if (status == std::errc() && end == last) {
            constexpr std::uint64_t most_negative =
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
            if (!negative) return JsonValue(magnitude);
            // -0 is a double; so is anything below the smallest signed 64-bit integer.
            if (magnitude != 0 && magnitude <= most_negative) {
                // The smallest value is returned directly because its magnitude,
                // 9223372036854775808, has no positive counterpart in int64_t to negate.
                return JsonValue(magnitude == most_negative
                                     ? std::numeric_limits<std::int64_t>::min()
                                     : -static_cast<std::int64_t>(magnitude));
            }
        }
    }
    double number_value = 0;
    const auto [end, status] =
        std::from_chars(number.data(), number.data() + number.size(), number_value);
    if (status == std::errc::result_out_of_range) {
        if (magnitude_overflows(number))
            return kesto::Failure{error(ffi::message::number_out_of_range)};
        // from_chars leaves its output untouched when out of range, so the zero is set here,
        // keeping the sign of a tiny negative number.
        number_value = negative ? -0.0 : 0.0;
    } else if (status != std::errc() || end != number.data() + number.size()) {
        return kesto::Failure{error(ffi::message::invalid_number)};
    }
    return JsonValue(number_value);
}

kesto::Result<unsigned> JsonReader::read_hex4() {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
        if (at_end()) return kesto::Failure{error(ffi::message::eof_in_string)};
        const char c = peek();
        advance();
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return kesto::Failure{error(ffi::message::invalid_escape)};
        }
        code = code * 16 + digit;
    }
    return code;
}

// Works in two stages: it scans for the closing quote without copying, and only at the first
// backslash starts building an owned copy. Text returned from the first stage points into text_,
// so the request text must outlive it.
kesto::Result<JsonText> JsonReader::read_string() {
    advance();  // the opening quote
    const std::size_t start = offset_;
    while (!at_end() && peek() != '\\') {
        const char c = peek();
        if (c == '"') {
            advance();
            // The position is already past the closing quote, hence the 1 taken off the length.
            return JsonText(text_.substr(start, offset_ - 1 - start));
        }
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 sequences, would
        // compare as negative and be refused.
        if (static_cast<unsigned char>(c) < 0x20) {
            return kesto::Failure{error_at_next(ffi::message::control_character)};
        }
        advance();
    }
    if (at_end()) return kesto::Failure{error(ffi::message::eof_in_string)};
    // An escape: from here on the string is resolved into storage of its own.
    kesto::SecureText text;
    // Carries over the plain bytes before the backslash; the position still stands on the
    // backslash, which the loop handles next.
    text.append(text_.substr(start, offset_ - start));
    while (true) {
        if (at_end()) return kesto::Failure{error(ffi::message::eof_in_string)};
        const char c = peek();
        if (c == '"') {
            advance();
            return JsonText(std::move(text));
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            return kesto::Failure{error_at_next(ffi::message::control_character)};
        }
        if (c != '\\') {
            // The whole run of plain bytes at once: one allocation per text instead of one
            // per doubling.
            std::size_t end = offset_ + 1;
            while (end < text_.size() && text_[end] != '"' && text_[end] != '\\' &&
                   static_cast<unsigned char>(text_[end]) >= 0x20)
                ++end;
            text.append(text_.substr(offset_, end - offset_));
            offset_ = end;
            continue;
        }
        advance();
        if (at_end()) return kesto::Failure{error(ffi::message::eof_in_string)};
        const char escape = peek();
        advance();
        switch (escape) {
            case '"':
                text.push_back('"');
                break;
            case '\\':
                text.push_back('\\');
                break;
            case '/':
                text.push_back('/');
                break;
            case 'b':
                text.push_back('\b');
                break;
            case 'f':
                text.push_back('\f');
                break;
            case 'n':
                text.push_back('\n');
                break;
            case 'r':
                text.push_back('\r');
                break;
            case 't':
                text.push_back('\t');
                break;
            case 'u': {
                auto code = read_hex4();
                if (!code) return std::move(code).failure();
                unsigned code_point = *code;
                // A trailing surrogate is valid only as the second half of a pair, which is read
                // further down, so one met here has no partner.
                if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
                    return kesto::Failure{error(ffi::message::invalid_code_point)};
                }
                if (code_point >= 0xD800 && code_point <= 0xDBFF) {
                    // A leading surrogate must be followed by the escape of a trailing one.
                    if (offset_ + 1 >= text_.size() || text_[offset_] != '\\' ||
                        text_[offset_ + 1] != 'u') {
                        return kesto::Failure{error(ffi::message::lone_leading_surrogate)};
                    }
                    offset_ += 2;
                    auto trailing = read_hex4();
                    if (!trailing) return std::move(trailing).failure();
                    if (*trailing < 0xDC00 || *trailing > 0xDFFF) {
                        return kesto::Failure{error(ffi::message::lone_leading_surrogate)};
                    }
                    code_point = 0x10000 + ((code_point - 0xD800) << 10) + (*trailing - 0xDC00);
                }
                append_utf8(text, code_point);
                break;
            }
            default:
                return kesto::Failure{error(ffi::message::invalid_escape)};
        }
    }
}

// Holds every member of an object, in document order.
class JsonReader::HeldMembers {
  public:
    explicit HeldMembers(JsonReader& reader) noexcept : reader_(reader) {}
    // Accepts every name, repeated ones too; duplicates stay in the list for the decoding step to
    // report.
    kesto::Result<void> name(std::string_view) noexcept { return {}; }
    kesto::Result<void> value(JsonText&& name) {
        auto value = reader_.read_value();
        if (!value) return std::move(value).failure();
        // Pushed only after the value is complete: an object inside it used the same vector and
        // has removed its entries by now, so this member lands directly behind its siblings.
        reader_.open_members_.push_back(JsonMember{std::move(name), std::move(*value)});
        return {};
    }

  private:
    JsonReader& reader_;
};

// Holds every element of an array, in order.
class JsonReader::HeldElements {
  public:
    explicit HeldElements(JsonReader& reader) noexcept : reader_(reader) {}
    kesto::Result<void> element() {
        auto element = reader_.read_value();
        if (!element) return std::move(element).failure();
        // Any nested array has already been cut from the shared vector, which keeps the siblings
        // next to each other.
        reader_.open_elements_.push_back(std::move(*element));
        return {};
    }

  private:
    JsonReader& reader_;
};

kesto::Result<JsonValue> JsonReader::read_array() {
    // The range must be opened before the first element is pushed, as it marks where this array
    // begins. For [1,[2,3],4] the vector grows to 1,2,3, the inner array takes 2,3, and the outer
    // goes on with 1,[2,3],4.
    OpenRange open(open_elements_);
    HeldElements elements(*this);
    if (auto read = visit_array(elements); !read) return std::move(read).failure();
    return JsonValue(open.take());
}

kesto::Result<JsonValue> JsonReader::read_object() {
    // Members have a vector separate from elements, so an object inside an array does not disturb
    // the array's open entries.
    OpenRange open(open_members_);
    HeldMembers members(*this);
    if (auto read = visit_object(members); !read) return std::move(read).failure();
    return JsonValue(open.take());
}

}  // namespace dwc
