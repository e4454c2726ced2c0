#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/util/result.h"
#include "ffi/json_value.h"
#include "ffi/messages.h"

namespace dwc {

// A recursive-descent JSON reader over one request text.  Failures are messages that end in
// " at line {} column {}": lines count from 1, and the column counts the bytes of the line up
// to the reader's position.  Every array or object opened takes one level of the nesting
// budget; the reader refuses the one that would use the last level.
class JsonReader {
  public:
    JsonReader(std::string_view text, std::size_t nesting_budget) noexcept
        : text_(text), budget_(nesting_budget) {}

    void skip_whitespace() noexcept;
    bool at_end() const noexcept { return offset_ == text_.size(); }
    // The next byte; only when not at_end().
    char peek() const noexcept { return text_[offset_]; }
    void advance() noexcept { ++offset_; }

    // One whole value, white space before it skipped.
    kesto::Result<JsonValue> read_value();
    // A string, escapes resolved; the reader stands at its opening quote.  A string without
    // escapes is held as a view of the text read.
    kesto::Result<JsonText> read_string();

    /* Reads the object that opens at the next byte, handing its members to the visitor, in
     * the object's one level of the budget.
     *
     * Returns: nothing once the closing brace is read, or the first failure: the reader's own
     *          or one of the visitor's, which ends the reading where it stands.
     * In:      visitor.name(std::string_view) -> kesto::Result<void> is called right after a
     *          member's name is read; visitor.value(JsonText&& name) -> kesto::Result<void>
     *          after its colon, to read the member's value from this reader.
     */
    template <typename Visitor>
    kesto::Result<void> visit_object(Visitor& visitor);

    /* Reads the array that opens at the next byte as visit_object reads an object.
     *
     * In: visitor.element() -> kesto::Result<void> is called for each element, with the
     *     white space before it skipped, to read it from this reader.
     */
    template <typename Visitor>
    kesto::Result<void> visit_array(Visitor& visitor);

    // After the value: only white space may follow, else "trailing characters".
    kesto::Result<void> expect_end();

    // message at the bytes read so far.
    std::string error(std::string_view message) const;
    // message at the next byte, which counts as read.
    std::string error_at_next(std::string_view message) const;

  private:
    class HeldMembers;
    class HeldElements;

    kesto::Result<void> enter();
    void leave() noexcept { ++budget_; }
    std::string error_at(std::string_view message, std::size_t end) const;
    kesto::Result<JsonValue> read_ident(std::string_view ident, JsonValue value);
    kesto::Result<JsonValue> read_number();
    kesto::Result<JsonValue> read_array();
    kesto::Result<JsonValue> read_object();
    kesto::Result<unsigned> read_hex4();

    std::string_view text_;
    std::size_t offset_ = 0;
    std::size_t budget_;
    // The elements and members of the arrays and objects being read, innermost last, so that
    // each one read takes a single allocation of its own size.
    std::vector<JsonValue> open_elements_;
    std::vector<JsonMember> open_members_;
};

template <typename Visitor>
kesto::Result<void> JsonReader::visit_object(Visitor& visitor) {
    if (auto entered = enter(); !entered) return std::move(entered).failure();
    advance();
    skip_whitespace();
    if (!at_end() && peek() == '}') {
        advance();
        leave();
        return {};
    }
    while (true) {
        skip_whitespace();
        if (at_end()) return kesto::Failure{error(ffi::message::eof_in_object)};
        if (peek() != '"') return kesto::Failure{error_at_next(ffi::message::key_not_string)};
        auto name = read_string();
        if (!name) return std::move(name).failure();
        if (auto named = visitor.name(name->view()); !named) return named;
        skip_whitespace();
        if (at_end()) return kesto::Failure{error(ffi::message::eof_in_object)};
        if (peek() != ':') return kesto::Failure{error_at_next(ffi::message::expected_colon)};
        advance();
        if (auto value = visitor.value(std::move(*name)); !value) return value;
        skip_whitespace();
        if (at_end()) return kesto::Failure{error(ffi::message::eof_in_object)};
        const char c = peek();
        if (c == '}') {
            advance();
            leave();
            return {};
        }
        if (c != ',') return kesto::Failure{error_at_next(ffi::message::expected_comma_or_brace)};
        advance();
        skip_whitespace();
        if (!at_end() && peek() == '}')
            return kesto::Failure{error_at_next(ffi::message::trailing_comma)};
    }
}

template <typename Visitor>
kesto::Result<void> JsonReader::visit_array(Visitor& visitor) {
    if (auto entered = enter(); !entered) return std::move(entered).failure();
    advance();
    skip_whitespace();
    if (!at_end() && peek() == ']') {
        advance();
        leave();
        return {};
    }
    while (true) {
        if (auto element = visitor.element(); !element) return element;
        skip_whitespace();
        if (at_end()) return kesto::Failure{error(ffi::message::eof_in_list)};
        const char c = peek();
        if (c == ']') {
            advance();
            leave();
            return {};
        }
        if (c != ',') return kesto::Failure{error_at_next(ffi::message::expected_comma_or_bracket)};
        advance();
        skip_whitespace();
        if (!at_end() && peek() == ']')
            return kesto::Failure{error_at_next(ffi::message::trailing_comma)};
    }
}

}  // namespace dwc
