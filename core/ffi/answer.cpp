/*
 * Builds answers as a tree of values and writes a finished tree as compact JSON in a C string. The
 * factories fix the kind of a value, then put() and push() give it children. Members are kept
 * sorted by key, so lookups are binary searches and the same members come out in the same order
 * however they were added. Texts and keys are held in SecureText, and so is the JSON while it is
 * being written.
 */
#include "ffi/answer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "common/encoding/decimal.h"
#include "common/encoding/hex.h"
#include "ffi/answer_release.h"

namespace dwc {
namespace {

// Byte order of keys: std::string_view compares chars as unsigned, like memcmp.
auto lower_bound_key(std::vector<AnswerMember>& members, std::string_view key) {
    // Gives the first member whose key is not below the one asked for, or the end. It may be a
    // larger key, so callers compare before they use it. The search relies on the order that put()
    // keeps.
    return std::lower_bound(
        members.begin(), members.end(), key,
        [](const AnswerMember& m, std::string_view k) { return m.key.view() < k; });
}

auto lower_bound_key(const std::vector<AnswerMember>& members, std::string_view key) {
    return std::lower_bound(
        members.begin(), members.end(), key,
        [](const AnswerMember& m, std::string_view k) { return m.key.view() < k; });
}

// Writes the text between quotes with JSON's escapes. Bytes from 0x80 up are copied as they are,
// so UTF-8 sequences come out intact.
void write_string(kesto::SecureText& out, std::string_view text) {
    using kesto::hex_digits;
    out.push_back('"');
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 is negative; without the cast it would pass
        // for a control character in the test against 0x20.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\b':
                out.append("\\b");
                break;
            case '\f':
                out.append("\\f");
                break;
            default:
                if (byte < 0x20) {
                    out.append("\\u00");
                    out.push_back(hex_digits[byte >> 4]);
                    out.push_back(hex_digits[byte & 0x0F]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

// Calls itself for elements and member values, so the stack used grows with the nesting of the
// answer.
void write_value(kesto::SecureText& out, const Answer& value) {
    switch (value.kind()) {
        case Answer::Kind::Null:
            out.append("null");
            break;
        case Answer::Kind::Boolean:
            out.append(value.as_bool() ? "true" : "false");
            break;
        case Answer::Kind::Number:
            // The temporary Decimal lives until the end of this statement, long enough for append
            // to copy from its view.
            out.append(kesto::Decimal(value.as_number()).view());
            break;
        case Answer::Kind::Text:
            write_string(out, value.as_text());
            break;
        case Answer::Kind::Array: {
            out.push_back('[');
            bool first = true;
            for (const Answer& element : value.elements()) {
                if (!first) out.push_back(',');
                first = false;
                write_value(out, element);
            }
            out.push_back(']');
            break;
        }
        case Answer::Kind::Object: {
            out.push_back('{');
            bool first = true;
            for (const AnswerMember& member : value.members()) {
                if (!first) out.push_back(',');
                first = false;
                write_string(out, member.key.view());
                out.push_back(':');
                write_value(out, member.value);
            }
            out.push_back('}');
            break;
        }
    }
}

}  // namespace

Answer Answer::null() {
    return Answer();
}

Answer Answer::boolean(bool value) {
    Answer answer;
    answer.kind_ = Kind::Boolean;
    answer.boolean_ = value;
    return answer;
}

Answer Answer::number(std::uint64_t value) {
    Answer answer;
    answer.kind_ = Kind::Number;
    answer.number_ = value;
    return answer;
}

// The number goes out as a quoted text, "5" rather than 5, so a reader that keeps JSON numbers as
// doubles does not lose digits above 2^53.
Answer Answer::decimal(std::uint64_t value) {
    Answer answer;
    answer.kind_ = Kind::Text;
    answer.text_.append(kesto::Decimal(value).view());
    return answer;
}

Answer Answer::text(std::string_view value) {
    Answer answer;
    answer.kind_ = Kind::Text;
    answer.text_.append(value);
    return answer;
}

// Takes over the buffer of a text that is already secret, so no second copy of it is made.
Answer Answer::text(kesto::SecureText&& value) {
    Answer answer;
    answer.kind_ = Kind::Text;
    answer.text_ = std::move(value);
    return answer;
}

Answer Answer::hex(std::span<const std::uint8_t> bytes) {
    return text(kesto::hex_encode_secret(bytes));
}

Answer Answer::array() {
    Answer answer;
    answer.kind_ = Kind::Array;
    return answer;
}

Answer Answer::object() {
    Answer answer;
    answer.kind_ = Kind::Object;
    return answer;
}

// A key that is present gets the new value, so no key occurs twice; a new key goes in at its
// sorted place. Members are written out for the Object kind alone, so call this on an answer from
// object(). Returns the answer itself, for chaining.
Answer& Answer::put(std::string_view key, Answer value) {
    const auto at = lower_bound_key(members_, key);
    if (at != members_.end() && at->key.view() == key) {
        at->value = std::move(value);
    } else {
        members_.insert(at, AnswerMember{kesto::SecureText(key), std::move(value)});
    }
    return *this;
}

// Null when the key is absent. The pointer leads into the member vector, so it must not be used
// after a put() of a new key or an erase().
Answer* Answer::find(std::string_view key) {
    const auto at = lower_bound_key(members_, key);
    return at != members_.end() && at->key.view() == key ? &at->value : nullptr;
}

const Answer* Answer::find(std::string_view key) const {
    const auto at = lower_bound_key(members_, key);
    return at != members_.end() && at->key.view() == key ? &at->value : nullptr;
}

bool Answer::erase(std::string_view key) {
    const auto at = lower_bound_key(members_, key);
    if (at == members_.end() || at->key.view() != key) return false;
    // The members behind it move up and stay in order, so lookups need no new sort.
    members_.erase(at);
    return true;
}

std::span<const AnswerMember> Answer::members() const noexcept {
    return members_;
}

// Elements stay in the order they were pushed, unlike members. A push may move the whole vector,
// which ends spans taken from elements() before.
Answer& Answer::push(Answer value) {
    elements_.push_back(std::move(value));
    return *this;
}

std::span<Answer> Answer::elements() noexcept {
    return elements_;
}
std::span<const Answer> Answer::elements() const noexcept {
    return elements_;
}

// Counts direct children, not those nested deeper; a text gives 0, whatever its length.
std::size_t Answer::size() const noexcept {
    switch (kind_) {
        case Kind::Array:
            return elements_.size();
        case Kind::Object:
            return members_.size();
        default:
            return 0;
    }
}

Answer error_answer(std::string_view message) {
    Answer answer = Answer::object();
    answer.put("error", Answer::text(message));
    return answer;
}

Answer wallet_error_answer(std::string_view message, std::string_view code) {
    Answer answer = Answer::object();
    // "code" sorts before "error", so it is written first whichever of the two is put first.
    answer.put("code", Answer::text(code));
    answer.put("error", Answer::text(message));
    return answer;
}

// Returns a string from malloc that the receiver owns and must release. Throws std::bad_alloc when
// there is no memory for it.
char* answer_to_cstring(Answer answer) {
    // The JSON grows in wiped buffers, so the copies left behind by each reallocation do not keep
    // the answer's secrets.
    kesto::SecureText text;
    write_value(text, answer);
    // Every U+0000 of a text is written escaped; a raw NUL would cut the answer short.
    if (std::memchr(text.view().data(), '\0', text.size()) != nullptr) std::abort();
    // One byte more than the text, for the terminator: the answer null takes 4 + 1 = 5 bytes.
    char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
    if (buffer == nullptr) throw std::bad_alloc();
    std::memcpy(buffer, text.view().data(), text.size());
    buffer[text.size()] = '\0';
    return buffer;
}

}  // namespace dwc
