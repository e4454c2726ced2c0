#pragma once

#include <QLoggingCategory>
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

// The one way a failure becomes what the user reads, for every step that shows one (a view's
// action, the import's steps, the background loops): a UserError gives its message. Anything
// else is a bug that no layer turned into a sentence: it reads "Something went wrong, so this
// didn't finish. Try again.", and what it says goes to `log` as `loggable` text, since it may
// quote a server or a file's path. A null `failure` reads the same, unlogged.
QString failureSentence(std::exception_ptr failure, const QLoggingCategory& log);

// An answer that doesn't decode into its record: the message names the key at fault.
class DecodingError : public UserError {
  public:
    using UserError::UserError;
};

}  // namespace kesto
