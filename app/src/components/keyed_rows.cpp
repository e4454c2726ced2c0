/*
 * Stacks rows in a column and makes them lazily: a slot holds either a made row or the function
 * that makes it. Changes to the slots, scrolling, resizing and focus moves lead to arrange, which
 * makes the rows in reach, gives each made row its place and leaves estimated room for the others.
 * Tab order and child order are kept in step with the slots as rows are made. When a row leaves or
 * hides, the focus is moved to a neighbour first, while the old slots still tell where it was.
 */
#include "components/keyed_rows.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <numeric>

#include "components/accessible_widget.h"
#include "components/palette.h"
#include "components/view_style.h"

namespace kesto {
namespace {

// The rows made at once whatever the view, so that Tab and Shift+Tab find the list from either
// side; and how many rows on each side of the focused one are made, so that Tab goes on to a
// made row.
constexpr std::size_t headRows = 8;
constexpr std::size_t rowsAroundFocus = 8;

// Qt asks with the object's class name and then with those of its base classes, so a subclass of
// ListRow is still found as a list item. Null leaves the object to other factories.
QAccessibleInterface* accessibleListPart(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    if (className == QLatin1StringView(RowColumn::staticMetaObject.className())) {
        return new LiveAccessibleWidget(widget, QAccessible::List);
    }
    if (className == QLatin1StringView(ListRow::staticMetaObject.className())) {
        return new LiveAccessibleWidget(widget, QAccessible::ListItem);
    }
    return nullptr;
}

void installAccessibleListParts() {
    static const bool installed = (QAccessible::installFactory(accessibleListPart), true);
    Q_UNUSED(installed);
}

// A row without a height for its width answers by its size hint. The minimum hint is a floor in
// both cases: a height for width of 30 and a minimum of 36 give 36.
int rowHeight(const QWidget& row, int width) {
    const int wanted = row.hasHeightForWidth() ? row.heightForWidth(width) : -1;
    return std::max(wanted >= 0 ? wanted : row.sizeHint().height(), row.minimumSizeHint().height());
}

// The scrolling area whose view `widget` lies in, if any.
QAbstractScrollArea* scrollAreaOf(const QWidget& widget) {
    // The area counts just when the walk arrives through its viewport, so a widget placed
    // elsewhere in the area, such as beside a scroll bar, isn't taken as scrolled by it.
    for (const QWidget* inner = &widget; inner != nullptr; inner = inner->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(inner->parentWidget());
        if (area != nullptr && inner == area->viewport()) return area;
    }
    return nullptr;
}

}  // namespace

RowColumn::RowColumn(int spacing, Dividers dividers, Making making, QWidget* parent)
    : QWidget(parent), spacing_(spacing), dividers_(dividers), making_(making) {
    installAccessibleListParts();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Where all rows are made at once, there is nothing left for a focus move to make.
    if (making_ == Making::inReach) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now != nullptr && isAncestorOf(now)) makeAround(now);
        });
    }
}

int RowColumn::dividerCount() const {
    if (dividers_ == Dividers::none) return 0;
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.shown; }));
}

// One height per slot, hidden ones 0. A row not made yet gets the mean of the made ones: with made
// rows of 40 and 60, each unmade one counts as 50. With none made, two lines of text stand in. The
// total can therefore shift as rows are made, so callers ask again after making some.
std::vector<int> RowColumn::heightsAt(int width) const {
    std::vector<int> heights(slots_.size(), -1);
    int measured = 0;
    int sum = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].shown || slots_[i].row == nullptr) continue;
        heights[i] = rowHeight(*slots_[i].row, width);
        sum += heights[i];
        ++measured;
    }
    const int estimate = measured == 0 ? fontMetrics().height() * 2 : sum / measured;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].shown) {
            heights[i] = 0;
        } else if (heights[i] < 0) {
            heights[i] = estimate;
        }
    }
    return heights;
}

int RowColumn::heightForWidth(int width) const {
    const std::vector<int> heights = heightsAt(width);
    int total = 0;
    int shown = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].shown) continue;
        total += heights[i];
        ++shown;
    }
    // With no row shown, the sum below would come to minus one spacing when there are no dividers.
    if (shown == 0) return 0;
    // With dividers the last row has one below it too, and needs its spacing: three rows of 40 at
    // spacing 8 take 144 with dividers and 136 without.
    return total + spacing_ * (dividers_ == Dividers::drawn ? shown : shown - 1);
}

QSize RowColumn::sizeHint() const {
    int width = 0;
    for (const Slot& slot : slots_) {
        if (slot.row != nullptr && slot.shown)
            width = std::max(width, slot.row->sizeHint().width());
    }
    return {width, heightForWidth(width)};
}

QSize RowColumn::minimumSizeHint() const {
    int width = 0;
    for (const Slot& slot : slots_) {
        if (slot.row != nullptr && slot.shown) {
            width = std::max(width, slot.row->minimumSizeHint().width());
        }
    }
    return {width, 0};
}

// Replaces the slots. Rows in `gone` are retired here, so `places` must not hold them; rows in
// both old and new slots are kept as they are.
void RowColumn::place(std::vector<Slot> places, const std::vector<QWidget*>& gone) {
    // The focus moves on before its row hides: a hidden focused widget hands the focus to the
    // next control in the window's chain, wherever that is.
    const QSet<QWidget*> leaving(gone.begin(), gone.end());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!leaving.contains(slots_[i].row)) continue;
        if (QWidget* next = focusAfter(i, places)) {
            next->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    for (QWidget* row : gone) retire(row);

    // Compares the made rows that stay with the made rows to come. The tab chain is rebuilt just
    // when these differ in content or order; a slot not made yet joins the chain in rowAt.
    std::vector<QWidget*> before;
    for (const Slot& slot : slots_) {
        if (slot.row != nullptr && !leaving.contains(slot.row)) before.push_back(slot.row);
    }
    std::vector<QWidget*> after;
    for (const Slot& slot : places) {
        if (slot.row != nullptr) after.push_back(slot.row);
    }
    slots_ = std::move(places);
    if (after != before) {
        chainRows();
        childrenOutOfOrder_ = true;
    }
    makeInReach();
    updateGeometry();
    arrange();
}

void RowColumn::showOnly(const std::vector<bool>& shown) {
    // A list of another length can't be matched to the slots, and is ignored.
    if (shown.size() != slots_.size()) return;
    // focusAfter needs both states: slots_ as it still is, to find the focused row, and this copy,
    // to know which neighbours will stay shown.
    std::vector<Slot> kept = slots_;
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i].shown = shown[i];
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (shown[i] || !slots_[i].shown || slots_[i].row == nullptr) continue;
        if (QWidget* next = focusAfter(i, kept)) {
            next->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    bool changed = false;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].shown == shown[i]) continue;
        slots_[i].shown = shown[i];
        changed = true;
        // Only a made row whose state changes is told: each showing and hiding goes to a reader.
        if (slots_[i].row != nullptr && !shown[i]) slots_[i].row->hide();
    }
    if (!changed) return;
    makeInReach();
    updateGeometry();
    arrange();
}

// The row of a slot, made on the first call. The maker is dropped afterwards, so a row is made
// once. The result is null for a slot with neither row nor maker, and `index` must be in range.
// Placing and showing the new row is left to arrange.
QWidget* RowColumn::rowAt(std::size_t index) {
    Slot& slot = slots_[index];
    if (slot.row == nullptr && slot.make) {
        slot.row = slot.make();
        slot.make = nullptr;
        ++made_;
        chainRow(index);
        childrenOutOfOrder_ = true;
    }
    return slot.row;
}

void RowColumn::makeInReach() {
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].shown) shown.push_back(i);
    }
    QAbstractScrollArea* area = scrollAreaOf(*this);
    // A visible column outside a scroll area has no view to limit it, so all its shown rows are
    // made. While hidden it may still be put into one, and makes just the first rows and the last.
    const bool everyRow = making_ == Making::everyRow || (area == nullptr && isVisible());
    if (everyRow) {
        for (std::size_t index : shown) rowAt(index);
        return;
    }
    for (std::size_t i = 0; i < shown.size() && i < headRows; ++i) rowAt(shown[i]);
    if (!shown.empty()) rowAt(shown.back());
    if (area == nullptr || !isVisible()) return;

    // Connecting on each call would pile up connections, and one step of scrolling would then
    // arrange the column many times.
    if (watched_ != area) {
        watched_ = area;
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &RowColumn::arrange);
    }
    // The view, and as much again above and below it, so that a step of scrolling finds its rows
    // made.
    QWidget* viewport = area->viewport();
    const int reach = viewport->height();
    // In the column's own coordinates: with a view 600 tall whose top edge lies at 1000 in the
    // column, rows from 400 to 2200 are made.
    const int top = mapFrom(viewport, QPoint(0, 0)).y() - reach;
    const int bottom = top + 3 * reach;
    const std::vector<int> heights = heightsAt(width());
    int y = 0;
    for (std::size_t index : shown) {
        if (y > bottom) break;
        if (y + heights[index] >= top) rowAt(index);
        y += heights[index] + spacing_;
    }
}

// `at` and the range count shown rows, not slots, so hidden rows don't use up the reach. Focus on
// shown row 20 makes rows 12 to 28; on row 3, rows 0 to 11.
void RowColumn::makeAround(QWidget* focused) {
    std::vector<std::size_t> shown;
    std::size_t at = slots_.size();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].shown) continue;
        QWidget* row = slots_[i].row;
        if (row != nullptr && (row == focused || row->isAncestorOf(focused))) at = shown.size();
        shown.push_back(i);
    }
    // `at` still has its starting value, which no place among the shown rows can equal: the focus
    // is in none of them.
    if (at == slots_.size()) return;
    bool made = false;
    // Tested before subtracting, since an unsigned difference below zero would wrap to a huge
    // number.
    const std::size_t from = at > rowsAroundFocus ? at - rowsAroundFocus : 0;
    for (std::size_t i = from; i < shown.size() && i <= at + rowsAroundFocus; ++i) {
        if (slots_[shown[i]].row == nullptr) {
            rowAt(shown[i]);
            made = true;
        }
    }
    if (made) {
        updateGeometry();
        arrange();
    }
}

// Makes the rows in reach, then measures, since made rows replace estimates. A slot without a row
// still moves `y` on, so the rows below it stand about where they will once it is made.
void RowColumn::arrange() {
    // Making rows changes the heights, which comes back here.
    if (arranging_) return;
    arranging_ = true;
    makeInReach();
    const std::vector<int> heights = heightsAt(width());
    int y = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Slot& slot = slots_[i];
        if (!slot.shown) continue;
        if (slot.row != nullptr) {
            slot.row->setGeometry(0, y, width(), heights[i]);
            // A row made now shows at once, so that what reads the list next finds it.
            if (slot.row->isHidden() && isVisible()) slot.row->show();
        }
        y += heights[i] + spacing_;
    }
    orderChildren();
    arranging_ = false;
    update();
}

// Raising moves a row to the end of the parent's list of children, so raising all in slot order
// leaves that list in the order of the rows, even though rows are made in the order they come into
// reach.
void RowColumn::orderChildren() {
    if (!childrenOutOfOrder_) return;
    childrenOutOfOrder_ = false;
    for (const Slot& slot : slots_) {
        if (slot.row != nullptr) slot.row->raise();
    }
}

bool RowColumn::event(QEvent* event) {
    // A row's size changed: the column's may have too.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange();
        return true;
    }
    return QWidget::event(event);
}

void RowColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void RowColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Now that the column is visible, makeInReach goes past the first and last rows, where it
    // stopped before.
    arrange();
    updateGeometry();
}

// Where the focus should go when the row at `index` leaves; null if the focus isn't in that row,
// so callers can try each leaving row in turn. It must run before slots_ is changed or the row
// hidden. Rows below are tried first, then rows above, then any shown row of `staying`, then the
// fallbacks.
QWidget* RowColumn::focusAfter(std::size_t index, const std::vector<Slot>& staying) {
    QWidget* row = slots_[index].row;
    QWidget* focused = window()->focusWidget();
    if (row == nullptr || focused == nullptr || (focused != row && !row->isAncestorOf(focused))) {
        return nullptr;
    }
    const std::vector<QWidget*> stops = tabStops(*row, true);
    const auto stop = std::find(stops.begin(), stops.end(), focused);
    // The focus keeps its place within the row: from the third control it goes to the neighbour's
    // third, or to its last if it has fewer.
    const std::ptrdiff_t place = stop == stops.end() ? 0 : stop - stops.begin();

    // The neighbours as they will stand: a row that stays, or one not made yet, which is made.
    const auto stopOf = [&](QWidget* other) -> QWidget* {
        const std::vector<QWidget*> its = tabStops(*other, true);
        // A row without tab stops is returned itself.
        if (its.empty()) return other;
        return its[static_cast<std::size_t>(std::min(place, std::ssize(its) - 1))];
    };
    const auto stays = [&](QWidget* other) {
        return std::any_of(staying.begin(), staying.end(),
                           [other](const Slot& slot) { return slot.row == other && slot.shown; });
    };
    for (std::size_t next = index + 1; next < slots_.size(); ++next) {
        if (slots_[next].row != nullptr && slots_[next].row != row && stays(slots_[next].row)) {
            return stopOf(slots_[next].row);
        }
    }
    // The test comes before the decrement, so the loop handles slot 0 and then ends without
    // wrapping.
    for (std::size_t above = index; above-- > 0;) {
        if (slots_[above].row != nullptr && stays(slots_[above].row)) {
            return stopOf(slots_[above].row);
        }
    }
    // A row new in this refresh stands where the one that went stood.
    for (const Slot& slot : staying) {
        if (slot.row != nullptr && slot.row != row && slot.shown) return stopOf(slot.row);
    }
    for (QWidget* fallback : fallbacks_) {
        if (fallback != nullptr && fallback->isVisible()) return fallback;
    }
    return nullptr;
}

// The row itself, if it takes Tab, then the controls inside it. With `shownOnly` false, hidden
// controls count too, so that they have their place in the chain when they appear later.
// Visibility is judged relative to the row, so the answer holds while the column itself is hidden.
std::vector<QWidget*> RowColumn::tabStops(QWidget& row, bool shownOnly) {
    std::vector<QWidget*> stops;
    if (row.focusPolicy() & Qt::TabFocus) stops.push_back(&row);
    for (QWidget* child : row.findChildren<QWidget*>()) {
        if (!child->isWindow() && (child->focusPolicy() & Qt::TabFocus) &&
            (!shownOnly || child->isVisibleTo(&row))) {
            stops.push_back(child);
        }
    }
    return stops;
}

// From the top down, since chainRow hangs each row on the last stop of one above it, which must be
// in place already.
void RowColumn::chainRows() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].row != nullptr) chainRow(i);
    }
}

void RowColumn::chainRow(std::size_t index) {
    // Only a control that takes the focus can be placed in the chain, and the column stands
    // where it shows: for a moment it takes the focus, and the rows follow it, each after the
    // last stop of the made row above it.
    const Qt::FocusPolicy own = focusPolicy();
    setFocusPolicy(Qt::TabFocus);
    QWidget* before = this;
    // Looks upwards past unmade rows and rows without stops; if none above has a stop, the row
    // follows the column itself.
    for (std::size_t above = index; above-- > 0 && before == this;) {
        if (slots_[above].row == nullptr) continue;
        const std::vector<QWidget*> stops = tabStops(*slots_[above].row, false);
        if (!stops.empty()) before = stops.back();
    }
    for (QWidget* stop : tabStops(*slots_[index].row, false)) {
        setTabOrder(before, stop);
        before = stop;
    }
    // Given back at once, so that the column doesn't stay a tab stop of its own.
    setFocusPolicy(own);
}

void RowColumn::paintEvent(QPaintEvent* event) {
    if (dividers_ == Dividers::none) return;
    QPainter painter(this);
    const QColor line = Palette::secondaryInk.withOpacity(0.3).on(*this);
    // The same heights as arrange uses, so that the lines fall between the rows as placed.
    const std::vector<int> heights = heightsAt(width());
    int y = 0;
    bool unmade = false;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].shown) continue;
        if (slots_[i].row == nullptr &&
            event->rect().intersects(QRect(0, y, width(), heights[i]))) {
            // Just noted here: making and moving children has to wait until painting is over.
            unmade = true;
        }
        y += heights[i];
        // In the middle of the gap: at spacing 8 the line lies 4 below the row, and the next row
        // starts 4 below the line.
        const QRect divider(0, y + spacing_ / 2, width(), 1);
        if (event->rect().intersects(divider)) painter.fillRect(divider, line);
        y += spacing_;
    }
    // Room painted for a row not made: it came into view some way the column wasn't told of.
    if (unmade) QMetaObject::invokeMethod(this, &RowColumn::arrange, Qt::QueuedConnection);
}

ListRow::ListRow(QWidget* parent) : QWidget(parent) {
    // A row may be built before any column, so this constructor installs the factory as well.
    installAccessibleListParts();
}

}  // namespace kesto
