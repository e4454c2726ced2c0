#pragma once

#include <QByteArrayView>

#include <array>

namespace kesto {

// Finds the event lines of the event stream, those that begin with "data:", as its bytes arrive
// in pieces of any size: a line ends at "\n", "\r\n" or "\r", also when the two bytes of "\r\n"
// come in different pieces. Only the first bytes of a line are kept, as many as say whether it
// is an event line, so a line of any length costs no memory. An event line longer than
// `lineLimit` counts as soon as it passes it, and the rest of it is dropped up to its line
// break.
class EventLines {
  public:
    static constexpr qsizetype lineLimit = 64 * 1024;

    // Returns: how many event lines `piece` completed, or took past the limit.
    qsizetype read(QByteArrayView piece);
    // The stream ended: what is left after the last line end is a line too.
    // Returns: 1 when that is an event line not counted yet, else 0.
    qsizetype finish();

    // The bytes kept of the line being read.
    qsizetype heldBytes() const { return headSize_; }

  private:
    // Adds `part` to the line being read. Returns: 1 when that takes an event line past the
    // limit, else 0.
    qsizetype extend(QByteArrayView part);
    // Ends the line being read. Returns: 1 when it is an event line not counted yet, else 0.
    qsizetype endLine();
    bool isEventLine() const;

    std::array<char, 5> head_{};  // the first bytes of the line being read, up to "data:"'s length
    qsizetype headSize_ = 0;
    qsizetype length_ = 0;              // the length of the line being read so far
    bool counted_ = false;              // the line being read was counted past the limit
    bool afterCarriageReturn_ = false;  // a "\n" that follows is the rest of "\r\n"
};

}  // namespace kesto
