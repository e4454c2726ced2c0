#pragma once

#include <QByteArray>

#include <optional>

namespace kesto {

// The lines of the event stream as its bytes arrive in pieces of any size: a line ends at
// "\n", "\r\n" or "\r", also when the two bytes of "\r\n" come in different pieces.
class EventLines {
  public:
    void append(const QByteArray& bytes);
    // The stream ended: what is left after the last line end is a line too.
    void finish();
    // The next whole line without its end, or nothing until more bytes arrive.
    std::optional<QByteArray> next();

  private:
    QByteArray buffer_;
    qsizetype start_ = 0;               // where the unread lines begin
    bool afterCarriageReturn_ = false;  // a "\n" that follows is the rest of "\r\n"
    bool finished_ = false;
};

}  // namespace kesto
