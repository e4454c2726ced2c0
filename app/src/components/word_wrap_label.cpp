/*
 * Answers a layout's height questions through heights_, handing it the current measure and a way
 * to work out a height it lacks.
 */
#include "components/word_wrap_label.h"

namespace kesto {

WordWrapLabel::WordWrapLabel(QWidget* parent) : WordWrapLabel(QString(), parent) {}

WordWrapLabel::WordWrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
}

int WordWrapLabel::heightForWidth(int width) const {
    // The callback reaches the virtual method, so a subclass's own measuring is what gets kept.
    return heights_.at(measure(), width, [this](int at) { return measureHeightForWidth(at); });
}

int WordWrapLabel::measureHeightForWidth(int width) const {
    return QLabel::heightForWidth(width);
}

bool WordWrapLabel::event(QEvent* event) {
    // Forgotten before QLabel handles the event, which may itself ask for heights.
    if (KeptHeights<Measure>::changesMeasures(*event)) heights_.forget();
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
