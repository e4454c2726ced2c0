#include "components/word_wrap_label.h"

#include <QEvent>

#include <algorithm>

namespace kesto {
namespace {

// A pass asks at the width the label has, the one it is about to get, and its least.
constexpr std::size_t keptHeights = 4;

}  // namespace

WordWrapLabel::WordWrapLabel(QWidget* parent) : WordWrapLabel(QString(), parent) {}

WordWrapLabel::WordWrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
}

int WordWrapLabel::heightForWidth(int width) const {
    const Measure now = measure();
    if (!(now == measured_)) {
        measured_ = now;
        heights_.clear();
    }
    const auto known = std::ranges::find(heights_, width, &std::pair<int, int>::first);
    if (known != heights_.end()) return known->second;
    const int height = measureHeightForWidth(width);
    if (heights_.size() == keptHeights) heights_.erase(heights_.begin());
    heights_.emplace_back(width, height);
    return height;
}

int WordWrapLabel::measureHeightForWidth(int width) const {
    return QLabel::heightForWidth(width);
}

bool WordWrapLabel::event(QEvent* event) {
    switch (event->type()) {
        // The same font may measure otherwise on another screen or in another style.
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
        case QEvent::StyleChange:
        case QEvent::ScreenChangeInternal:
        case QEvent::LayoutDirectionChange:
            heights_.clear();
            break;
        default:
            break;
    }
    return QLabel::event(event);
}

WordWrapLabel::Measure WordWrapLabel::measure() const {
    return {text(),
            font(),
            contentsMargins(),
            margin(),
            indent(),
            static_cast<int>(alignment()),
            static_cast<int>(textFormat())};
}

}  // namespace kesto
