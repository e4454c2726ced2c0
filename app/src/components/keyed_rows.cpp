#include "components/keyed_rows.h"

#include <QAccessible>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

#include "components/accessible_widget.h"
#include "components/palette.h"
#include "components/view_style.h"

namespace kesto {
namespace {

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

}  // namespace

RowColumn::RowColumn(int spacing, Dividers dividers, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), spacing_(spacing), dividers_(dividers) {
    installAccessibleListParts();
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
}

int RowColumn::dividerCount() const {
    if (dividers_ == Dividers::none) return 0;
    return static_cast<int>(std::count_if(placed_.begin(), placed_.end(),
                                          [](const QWidget* row) { return !row->isHidden(); }));
}

void RowColumn::place(std::vector<QWidget*> rows, const std::vector<QWidget*>& gone) {
    // The focus moves on before its row hides: a hidden focused widget hands the focus to the
    // next control in the window's chain, wherever that is.
    for (QWidget* row : gone) {
        if (QWidget* next = focusAfter(row, rows)) {
            next->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    for (QWidget* row : gone) retire(row);

    std::vector<QWidget*> staying;
    staying.reserve(placed_.size());
    const QSet<QWidget*> leaving(gone.begin(), gone.end());
    for (QWidget* row : placed_) {
        if (!leaving.contains(row)) staying.push_back(row);
    }
    if (rows == staying && gone.empty()) return;

    const QSet<QWidget*> before(placed_.begin(), placed_.end());
    if (rows != staying) {
        while (QLayoutItem* item = layout_->takeAt(0)) delete item;
        for (QWidget* row : rows) layout_->addWidget(row);
    }
    // A row made now shows at once, so that what reads the list next finds it.
    if (isVisible()) {
        for (QWidget* row : rows) {
            if (!before.contains(row) && !row->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
                row->show();
            }
        }
    }
    const bool added = std::any_of(rows.begin(), rows.end(),
                                   [&before](QWidget* row) { return !before.contains(row); });
    const bool reordered = rows != staying;
    placed_ = std::move(rows);
    if (added || reordered) chainRows();
    fitMargins();
    update();
}

void RowColumn::showOnly(const std::vector<bool>& shown) {
    std::vector<QWidget*> kept;
    for (std::size_t i = 0; i < placed_.size() && i < shown.size(); ++i) {
        if (shown[i]) kept.push_back(placed_[i]);
    }
    for (std::size_t i = 0; i < placed_.size() && i < shown.size(); ++i) {
        if (shown[i] || placed_[i]->isHidden()) continue;
        if (QWidget* next = focusAfter(placed_[i], kept)) {
            next->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    bool changed = false;
    for (std::size_t i = 0; i < placed_.size() && i < shown.size(); ++i) {
        // Only a row whose state changes is told: each showing and hiding goes to a reader.
        if (placed_[i]->isHidden() == shown[i]) {
            placed_[i]->setVisible(shown[i]);
            changed = true;
        }
    }
    if (!changed) return;
    fitMargins();
    update();
}

QWidget* RowColumn::focusAfter(QWidget* row, const std::vector<QWidget*>& staying) const {
    QWidget* focused = window()->focusWidget();
    if (focused == nullptr || (focused != row && !row->isAncestorOf(focused))) return nullptr;
    const std::vector<QWidget*> stops = tabStops(*row);
    const auto stop = std::find(stops.begin(), stops.end(), focused);
    const std::ptrdiff_t place = stop == stops.end() ? 0 : stop - stops.begin();

    const auto neighbour = [&](QWidget* other) -> QWidget* {
        if (other == row || std::find(staying.begin(), staying.end(), other) == staying.end() ||
            other->isHidden()) {
            return nullptr;
        }
        const std::vector<QWidget*> its = tabStops(*other);
        if (its.empty()) return other;
        return its[static_cast<std::size_t>(std::min(place, std::ssize(its) - 1))];
    };
    const auto at = std::find(placed_.begin(), placed_.end(), row);
    if (at != placed_.end()) {
        for (auto next = at + 1; next != placed_.end(); ++next) {
            if (QWidget* found = neighbour(*next)) return found;
        }
        for (auto above = at; above != placed_.begin();) {
            if (QWidget* found = neighbour(*--above)) return found;
        }
    }
    // A row new in this refresh stands where the one that went stood.
    for (QWidget* other : staying) {
        if (QWidget* found = neighbour(other)) return found;
    }
    for (QWidget* fallback : fallbacks_) {
        if (fallback != nullptr && fallback->isVisible()) return fallback;
    }
    return nullptr;
}

std::vector<QWidget*> RowColumn::tabStops(QWidget& row) {
    std::vector<QWidget*> stops;
    if (row.focusPolicy() & Qt::TabFocus) stops.push_back(&row);
    for (QWidget* child : row.findChildren<QWidget*>()) {
        if (!child->isWindow() && (child->focusPolicy() & Qt::TabFocus) &&
            child->isVisibleTo(&row)) {
            stops.push_back(child);
        }
    }
    return stops;
}

void RowColumn::chainRows() {
    // Only a control that takes the focus can be placed in the chain, and the column stands
    // where it shows: for a moment it takes the focus, and the rows follow it.
    const Qt::FocusPolicy own = focusPolicy();
    setFocusPolicy(Qt::TabFocus);
    QWidget* before = this;
    for (QWidget* row : placed_) {
        if (row->focusPolicy() & Qt::TabFocus) {
            setTabOrder(before, row);
            before = row;
        }
        for (QWidget* child : row->findChildren<QWidget*>()) {
            if (child->isWindow() || !(child->focusPolicy() & Qt::TabFocus)) continue;
            setTabOrder(before, child);
            before = child;
        }
    }
    setFocusPolicy(own);
}

void RowColumn::fitMargins() {
    const bool anyShown = dividerCount() > 0;
    layout_->setContentsMargins(0, 0, 0, anyShown ? spacing_ : 0);
}

void RowColumn::paintEvent(QPaintEvent*) {
    if (dividers_ == Dividers::none) return;
    QPainter painter(this);
    const QColor line = Palette::secondaryInk.withOpacity(0.3).on(*this);
    for (const QWidget* row : placed_) {
        if (row->isHidden()) continue;
        const int y = row->geometry().bottom() + 1 + spacing_ / 2;
        painter.fillRect(QRect(0, y, width(), 1), line);
    }
}

ListRow::ListRow(QWidget* parent) : QWidget(parent) {
    installAccessibleListParts();
}

}  // namespace kesto
