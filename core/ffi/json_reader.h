#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ffi/json_value.h"
#include "util/result.h"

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
    // Takes one level of the budget for the array or object that opens at the next byte.
    kesto::Result<void> enter();
    void leave() noexcept { ++budget_; }
    // After the value: only white space may follow, else "trailing characters".
    kesto::Result<void> expect_end();

    // message at the bytes read so far.
    std::string error(std::string_view message) const;
    // message at the next byte, which counts as read.
    std::string error_at_next(std::string_view message) const;

  private:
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

}  // namespace dwc
