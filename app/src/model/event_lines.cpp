#include "model/event_lines.h"

namespace kesto {

void EventLines::append(const QByteArray& bytes) {
    if (start_ > 0) {
        buffer_.remove(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes);
}

void EventLines::finish() {
    finished_ = true;
}

std::optional<QByteArray> EventLines::next() {
    if (afterCarriageReturn_ && start_ < buffer_.size()) {
        afterCarriageReturn_ = false;
        if (buffer_.at(start_) == '\n') ++start_;
    }
    for (qsizetype end = start_; end < buffer_.size(); ++end) {
        const char byte = buffer_.at(end);
        if (byte != '\n' && byte != '\r') continue;
        QByteArray line = buffer_.mid(start_, end - start_);
        start_ = end + 1;
        afterCarriageReturn_ = byte == '\r';
        return line;
    }
    if (finished_ && start_ < buffer_.size()) {
        QByteArray line = buffer_.mid(start_);
        start_ = buffer_.size();
        return line;
    }
    return std::nullopt;
}

}  // namespace kesto
