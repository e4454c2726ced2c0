/*
 * Counts event lines in a byte stream without storing the lines. Each piece is cut at its line
 * breaks; what lies between them extends the current line, whose first five bytes, length and
 * counted state carry over to the next piece. So "da" followed by "ta:x" and a line break counts
 * once, in the second call.
 */
#include "model/event_lines.h"

#include <algorithm>

namespace kesto {
namespace {

constexpr QByteArrayView eventField("data:");

}  // namespace

qsizetype EventLines::read(QByteArrayView piece) {
    qsizetype events = 0;
    qsizetype start = 0;
    // An empty piece leaves the flag set, as the "\n" may still come.
    if (afterCarriageReturn_ && !piece.isEmpty()) {
        afterCarriageReturn_ = false;
        if (piece.front() == '\n') start = 1;
    }
    while (start < piece.size()) {
        const auto rest = piece.begin() + start;
        const auto lineEnd =
            std::find_if(rest, piece.end(), [](char byte) { return byte == '\n' || byte == '\r'; });
        events += extend(QByteArrayView(rest, lineEnd));
        if (lineEnd == piece.end()) break;
        events += endLine();
        start = lineEnd - piece.begin() + 1;
        if (*lineEnd == '\r') {
            if (start == piece.size()) {
                afterCarriageReturn_ = true;
            } else if (piece.at(start) == '\n') {
                ++start;
            }
        }
    }
    return events;
}

qsizetype EventLines::finish() {
    afterCarriageReturn_ = false;
    return length_ > 0 ? endLine() : 0;
}

qsizetype EventLines::extend(QByteArrayView part) {
    static_assert(std::tuple_size_v<decltype(head_)> == eventField.size());
    // Zero once the head is full; later bytes add only to the length.
    const qsizetype kept = std::min(part.size(), eventField.size() - headSize_);
    std::copy_n(part.begin(), kept, head_.begin() + headSize_);
    headSize_ += kept;
    length_ += part.size();
    if (counted_ || length_ <= lineLimit || !isEventLine()) return 0;
    counted_ = true;
    return 1;
}

qsizetype EventLines::endLine() {
    // A line counted at the limit isn't counted again at its end.
    const qsizetype events = !counted_ && isEventLine() ? 1 : 0;
    headSize_ = 0;
    length_ = 0;
    counted_ = false;
    return events;
}

bool EventLines::isEventLine() const {
    return QByteArrayView(head_.data(), headSize_) == eventField;
}

}  // namespace kesto
