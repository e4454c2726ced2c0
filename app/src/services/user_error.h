#pragma once

#include <QString>

#include <exception>
#include <string>

namespace kesto {

// A failure that carries one finished sentence for the user. The application's error values
// (APIError, CoreError, UnitError, VaultError, AddressBookError, DecodingError) derive from it
// and are thrown; screens show `message()` unchanged.
class UserError : public std::exception {
  public:
    explicit UserError(QString message)
        : message_(std::move(message)), what_(message_.toStdString()) {}

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    QString message_;
    std::string what_;
};

// What the user reads when a step fails with something no layer turned into a sentence: the
// import's steps and every view's actions say the same.
inline QString unexpectedFailureSentence() {
    return QStringLiteral("Something went wrong, so this didn't finish. Try again.");
}

// An answer that doesn't decode into its record: the message names the key at fault.
class DecodingError : public UserError {
  public:
    using UserError::UserError;
};

}  // namespace kesto
