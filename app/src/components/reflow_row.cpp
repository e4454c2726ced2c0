/*
 * Measures and places layout items with one routine. `arrange` serves both `heightForWidth`, which
 * only wants the height, and `setGeometry`, which also moves the items, so that the height asked
 * for and the height used come from the same arithmetic. `sideBySideAt` chooses between row and
 * stack, and items that `shown` leaves out count in neither.
 */
#include "components/reflow_row.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace kesto {
namespace {

// An item whose height depends on its width is not squeezed below its minimum height; the others
// get their hinted height at every width.
int heightAt(const QLayoutItem& item, int width) {
    if (item.hasHeightForWidth())
        return std::max(item.heightForWidth(width), item.minimumSize().height());
    return item.sizeHint().height();
}

// A widget keeps to its alignment itself; a layout aligned to a side keeps its own width.
void placeItem(QLayoutItem& item, QRect room) {
    if (item.layout() != nullptr && (item.alignment() & Qt::AlignHorizontal_Mask) != 0) {
        room.setWidth(std::min(room.width(), item.sizeHint().width()));
    }
    item.setGeometry(room);
}

bool expandsSideways(const QLayoutItem& item) {
    return (item.expandingDirections() & Qt::Horizontal) != 0;
}

}  // namespace

ReflowRow::ReflowRow(int spacing, QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

// The items belong to the layout, and `takeAt` drops each from the list before it is deleted.
// Deleting a widget's item leaves the widget itself alone.
ReflowRow::~ReflowRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void ReflowRow::addLayout(QLayout* layout) {
    addChildLayout(layout);
    addItem(layout);
}

void ReflowRow::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int ReflowRow::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* ReflowRow::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

// Hands the item over to the caller, who must then delete it. Null outside the range is what ends
// a `takeAt(0)` loop.
QLayoutItem* ReflowRow::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    invalidate();
    return items_.takeAt(index);
}

QList<QLayoutItem*> ReflowRow::shown() const {
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) visible.append(item);
    }
    return visible;
}

Qt::Orientations ReflowRow::expandingDirections() const {
    Qt::Orientations directions;
    for (const QLayoutItem* item : shown()) directions |= item->expandingDirections();
    return directions;
}

bool ReflowRow::sideBySideAt(int width) const {
    const QList<QLayoutItem*> visible = shown();
    int natural = 0;
    for (const QLayoutItem* item : visible) natural += item->sizeHint().width();
    // Items 100 and 120 wide with a spacing of 10 need 230: a width of 230 still gives a row, 229
    // a stack.
    natural += spacing() * std::max<int>(0, static_cast<int>(visible.size()) - 1);
    return natural <= width;
}

int ReflowRow::heightForWidth(int width) const {
    // The height of 0 does no harm, as `arrange` reads only the position and width of the room.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize ReflowRow::minimumSize() const {
    int width = 0;
    for (const QLayoutItem* item : shown()) width = std::max(width, item->minimumSize().width());
    return {width, heightForWidth(width)};
}

QSize ReflowRow::sizeHint() const {
    const QList<QLayoutItem*> visible = shown();
    int width = spacing() * std::max<int>(0, static_cast<int>(visible.size()) - 1);
    int height = 0;
    for (const QLayoutItem* item : visible) {
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

void ReflowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ReflowRow::arrange(const QRect& room, bool place) const {
    const QList<QLayoutItem*> visible = shown();
    if (visible.isEmpty()) return 0;
    if (!sideBySideAt(room.width())) {
        int y = room.y();
        for (QLayoutItem* item : visible) {
            const int height = heightAt(*item, room.width());
            if (place) placeItem(*item, QRect(room.x(), y, room.width(), height));
            y += height + spacing();
        }
        // The loop adds a gap after the last item too, which comes off again: heights 20 and 30
        // with a spacing of 10 bring `y` to 70 and return 60.
        return y - spacing() - room.y();
    }

    // Side by side: the room left over goes to the items that expand sideways, in equal parts.
    std::vector<int> widths;
    // Not negative once the items are subtracted, since `sideBySideAt` found that they fit. At
    // exactly 0 they keep their natural widths.
    int left = room.width() - spacing() * (static_cast<int>(visible.size()) - 1);
    int expanding = 0;
    for (const QLayoutItem* item : visible) {
        widths.push_back(item->sizeHint().width());
        left -= widths.back();
        expanding += expandsSideways(*item) ? 1 : 0;
    }
    if (expanding == 0 && left > 0) {
        // The last item takes the rest: a wrapped note beside a button stays on one line.
        widths.back() += left;
    } else if (expanding > 0 && left > 0) {
        // Equal widths where each still gets its natural one, as two tiles side by side.
        int shared = left;
        int widest = 0;
        for (std::size_t at = 0; at < widths.size(); ++at) {
            if (expandsSideways(*visible[static_cast<qsizetype>(at)])) {
                shared += widths[at];
                widest = std::max(widest, widths[at]);
            }
        }
        // In a room of 300 with a spacing of 10, expanding items of 100 and 130 share 290; twice
        // 130 fits in that, so each gets 145. With 100 and 150, twice 150 doesn't fit, so each
        // keeps its natural width and adds half of the 40 left over: 120 and 170.
        const bool equal = widest * expanding <= shared;
        const int share = (equal ? shared : left) / expanding;
        int extra = (equal ? shared : left) % expanding;
        for (std::size_t at = 0; at < widths.size(); ++at) {
            if (!expandsSideways(*visible[static_cast<qsizetype>(at)])) continue;
            // The pixels the division leaves go one each to the first expanding items, so that the
            // row fills the room exactly.
            widths[at] = (equal ? 0 : widths[at]) + share + (extra-- > 0 ? 1 : 0);
        }
    }
    int height = 0;
    for (std::size_t at = 0; at < widths.size(); ++at) {
        height = std::max(height, heightAt(*visible[static_cast<qsizetype>(at)], widths[at]));
    }
    if (place) {
        int x = room.x();
        for (std::size_t at = 0; at < widths.size(); ++at) {
            placeItem(*visible[static_cast<qsizetype>(at)], QRect(x, room.y(), widths[at], height));
            x += widths[at] + spacing();
        }
    }
    return height;
}

}  // namespace kesto
