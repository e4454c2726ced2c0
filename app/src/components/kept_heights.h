#pragma once

#include <QEvent>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace kesto {

// The heights a widget has worked out for the last few widths it was asked about, kept while
// what they depend on besides the width, its `Measure`, stays the same. Qt's layouts ask the
// same few widths again and again in each pass, and every answer lays the text out afresh.
template <typename Measure>
class KeptHeights {
  public:
    // The height at `width` for `now`: the one kept, else `measure(width)`, which is kept.
    template <typename Measuring>
    int at(const Measure& now, int width, Measuring&& measure) {
        if (!(now == measured_)) {
            measured_ = now;
            heights_.clear();
        }
        const auto known = std::ranges::find(heights_, width, &std::pair<int, int>::first);
        if (known != heights_.end()) return known->second;
        const int height = std::forward<Measuring>(measure)(width);
        if (heights_.size() == kept) heights_.erase(heights_.begin());
        heights_.emplace_back(width, height);
        return height;
    }

    void forget() { heights_.clear(); }

    // Whether `event` may change how the same text in the same font measures: on another
    // screen, in another style, or in another direction.
    static bool changesMeasures(const QEvent& event) {
        switch (event.type()) {
            case QEvent::FontChange:
            case QEvent::ApplicationFontChange:
            case QEvent::StyleChange:
            case QEvent::ScreenChangeInternal:
            case QEvent::LayoutDirectionChange:
                return true;
            default:
                return false;
        }
    }

  private:
    // A pass asks at the width the widget has, the one it is about to get, and its least.
    static constexpr std::size_t kept = 4;

    Measure measured_;
    // (width, height), the latest last.
    std::vector<std::pair<int, int>> heights_;
};

}  // namespace kesto
