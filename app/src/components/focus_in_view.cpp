#include "components/focus_in_view.h"

#include <QApplication>
#include <QScrollArea>

#include <algorithm>

namespace kesto {
namespace {

constexpr int focusMargin = 16;

// The whole of `focused` where it fits the area's view, else its text cursor or its top left.
void scrollTo(QScrollArea& area, QWidget& focused) {
    const QRect shown(focused.mapTo(area.widget(), QPoint(0, 0)), focused.size());
    const QSize room = area.viewport()->size();
    if (shown.width() > room.width() || shown.height() > room.height()) {
        area.ensureWidgetVisible(&focused);
        return;
    }
    const int across = std::min(focusMargin, (room.width() - shown.width()) / 2);
    const int down = std::min(focusMargin, (room.height() - shown.height()) / 2);
    area.ensureVisible(shown.center().x(), shown.center().y(), shown.width() / 2 + across,
                       shown.height() / 2 + down);
}

void bringIntoView(QWidget* focused) {
    if (focused == nullptr) return;
    // Innermost first, so that an outer area scrolls to where the inner one has put it.
    for (QWidget* above = focused->parentWidget(); above != nullptr;
         above = above->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(above);
        if (area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(focused)) {
            scrollTo(*area, *focused);
        }
        if (above->isWindow()) break;
    }
}

}  // namespace

void keepFocusInView() {
    static const bool connected =
        (QObject::connect(qApp, &QApplication::focusChanged, qApp,
                          [](QWidget*, QWidget* now) { bringIntoView(now); }),
         true);
    Q_UNUSED(connected);
}

}  // namespace kesto
