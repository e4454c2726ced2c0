#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/secret/secure_bytes.h"

namespace dwc {

struct AnswerMember;

// A JSON value that a request answers with.  Objects keep their members ordered by key,
// compared byte by byte, and every text is held in wiping storage, because answers carry
// keys and WIF texts.
class Answer {
  public:
    enum class Kind { Null, Boolean, Number, Text, Array, Object };

    // Null.
    Answer() = default;

    static Answer null();
    static Answer boolean(bool value);
    // A JSON number (unsigned integer): counts, indexes, kinds.
    static Answer number(std::uint64_t value);
    // A JSON string of the decimal digits of value: amounts of litoshis.
    static Answer decimal(std::uint64_t value);
    static Answer text(std::string_view value);
    static Answer text(kesto::SecureText&& value);
    // A JSON string of lower-case hexadecimal, two digits a byte; written straight into
    // wiping storage, so it is fit for key bytes.
    static Answer hex(std::span<const std::uint8_t> bytes);
    static Answer array();
    static Answer object();

    Kind kind() const noexcept { return kind_; }
    bool is_null() const noexcept { return kind_ == Kind::Null; }
    bool is_object() const noexcept { return kind_ == Kind::Object; }
    bool is_array() const noexcept { return kind_ == Kind::Array; }

    // Object: sets key to value, replacing the value of a key that is present.
    Answer& put(std::string_view key, Answer value);
    // Object: the value of key, or nullptr when absent.
    Answer* find(std::string_view key);
    const Answer* find(std::string_view key) const;
    // Object: removes key; false when it was absent.
    bool erase(std::string_view key);
    // Object: the members in key order.
    std::span<const AnswerMember> members() const noexcept;

    // Array: appends value.
    Answer& push(Answer value);
    // Array: the elements in order.
    std::span<Answer> elements() noexcept;
    std::span<const Answer> elements() const noexcept;

    // Array elements or object members; 0 for other values.
    std::size_t size() const noexcept;

    bool as_bool() const noexcept { return boolean_; }
    std::uint64_t as_number() const noexcept { return number_; }
    std::string_view as_text() const noexcept { return text_.view(); }

  private:
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    std::uint64_t number_ = 0;
    kesto::SecureText text_;
    std::vector<Answer> elements_;
    std::vector<AnswerMember> members_;
};

struct AnswerMember {
    kesto::SecureText key;
    Answer value;
};

// {"error": message}: how a failed request answers.
Answer error_answer(std::string_view message);

// {"code": code, "error": message}: how inspectWalletDat and openWalletDat answer a
// wallet-file failure, and planPayment and buildPayment coins that fall short.  Those kinds
// return it as a success answer, so it is written unchanged.
Answer wallet_error_answer(std::string_view message, std::string_view code);

// Writes answer as compact JSON into a new malloc'd buffer of exactly length + 1 bytes,
// NUL-terminated, for dwc_call to return.  Stops the process if memory runs out.
char* answer_to_cstring(Answer answer);

}  // namespace dwc
