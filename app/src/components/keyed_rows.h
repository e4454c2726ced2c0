#pragma once

#include <QMultiHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "components/accessible_widget.h"

namespace kesto {

// The rows of a list of records, one under the other with a faint line under each, kept from
// one refresh to the next by their record's key. A refresh touches only what changed: a row
// whose record is listed again keeps its widget and its focus, a new record gets a new row, and
// only the rows of records that went are retired. A search hides and shows rows, never makes
// them anew. A long list inside a scrolling area makes a row only as it comes near the view or
// the keyboard: until then it stands as room of a made row's height. To a screen reader the
// column is a list and each row an item of it.
class RowColumn : public QWidget {
    Q_OBJECT

  public:
    // Whether a faint line is drawn under each row, in the middle of the `spacing` below it.
    enum class Dividers { drawn, none };
    // Whether every row is made at once (a short list), or a row as it comes into reach.
    enum class Making { everyRow, inReach };

    RowColumn(int spacing, Dividers dividers, Making making, QWidget* parent = nullptr);

    // Where the keyboard goes when the focused row goes or is hidden and no row is left shown:
    // the first of `fallbacks` that shows, such as the list's search field, then its heading.
    void setFocusFallbacks(std::vector<QWidget*> fallbacks) { fallbacks_ = std::move(fallbacks); }

    // How many rows were made since the column was: a refresh that changed one row of many makes
    // none, and a search none but those it brings into reach for the first time.
    std::size_t rowsMade() const { return made_; }
    // The lines drawn under the rows shown.
    int dividerCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    // A place in the column: its row, or while none is made what makes it; and whether the
    // search keeps it.
    struct Slot {
        QWidget* row = nullptr;
        std::function<QWidget*()> make;
        bool shown = true;
    };

    // Puts `places` in the column in their order; the rows of `gone` are retired. A row that held
    // the focus and goes passes it to the row that takes its place, or the one above, or the
    // fallback.
    void place(std::vector<Slot> places, const std::vector<QWidget*>& gone);
    // Shows only the places `shown` says, passing on the focus of a row it hides.
    void showOnly(const std::vector<bool>& shown);
    const std::vector<Slot>& places() const { return slots_; }

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Makes the rows within reach: every row of a short list or of one outside a scrolling
    // area, else those near the view, the first and the last.
    void makeInReach();
    void makeAround(QWidget* focused);
    QWidget* rowAt(std::size_t index);
    // Where the focus goes from the row of `index`, which leaves or hides: the same stop of the
    // next row still shown, else of the one above, else the fallback. Null while the focus is
    // elsewhere.
    QWidget* focusAfter(std::size_t index, const std::vector<Slot>& staying);
    // The controls of `row` that Tab reaches, those it shows only or all.
    static std::vector<QWidget*> tabStops(QWidget& row, bool shownOnly);
    // Tab goes through the rows' stops as the rows stand: a widget made later joins the window's
    // focus chain at its end, wherever it shows.
    void chainRows();
    void chainRow(std::size_t index);
    // A screen reader reads a list's items in the order of the column's children, which is the
    // order the rows were made in: the made rows are raised in the order they stand.
    void orderChildren();
    // The rows' heights at `width`, a row not made counted as tall as the made ones are.
    std::vector<int> heightsAt(int width) const;
    // Puts the made rows where the heights say, and makes those that came into reach.
    void arrange();

    std::vector<Slot> slots_;
    std::vector<QWidget*> fallbacks_;
    std::size_t made_ = 0;
    int spacing_;
    Dividers dividers_;
    Making making_;
    QPointer<QWidget> watched_;
    bool arranging_ = false;
    bool childrenOutOfOrder_ = false;
};

// A `RowColumn` of rows of type `Row`, each made for one record and told of its record's later
// states.
template <class Row>
class KeyedRows : public RowColumn {
  public:
    using RowColumn::RowColumn;

    // One row for each of `records`, in their order: `keyOf(record)` is the record's identity,
    // `make(record)` makes the row of a record not shown before (its parent is this column), and
    // `update(row, record)` hands a row shown before its record as it is now, which the row
    // compares with what it shows. A row not made yet is made later from the record as it is
    // then.
    template <class Records, class KeyOf, class Make, class Update>
    void show(const Records& records, KeyOf keyOf, Make make, Update update) {
        QMultiHash<QString, std::size_t> before;
        for (std::size_t i = keys_.size(); i-- > 0;) before.insert(keys_[i], i);
        std::vector<Slot> was = places();
        std::vector<bool> taken(was.size(), false);
        std::vector<Slot> placed;
        std::vector<QString> keys;
        placed.reserve(records.size());
        keys.reserve(records.size());
        for (const auto& record : records) {
            QString key = keyOf(record);
            Slot slot;
            const auto found = before.find(key);
            if (found != before.end()) {
                const std::size_t at = found.value();
                before.erase(found);
                taken[at] = true;
                slot = std::move(was[at]);
            }
            if (slot.row != nullptr) {
                update(*static_cast<Row*>(slot.row), record);
            } else {
                slot.make = [make, record]() -> QWidget* { return make(record); };
            }
            placed.push_back(std::move(slot));
            keys.push_back(std::move(key));
        }
        std::vector<QWidget*> gone;
        for (std::size_t i = 0; i < was.size(); ++i) {
            if (!taken[i] && was[i].row != nullptr) gone.push_back(was[i].row);
        }
        keys_ = std::move(keys);
        place(std::move(placed), gone);
    }

    // Shows only the rows whose key `keep(key)` holds, and hides the others.
    template <class Keep>
    void filter(Keep keep) {
        std::vector<bool> shown;
        shown.reserve(keys_.size());
        for (const QString& key : keys_) shown.push_back(keep(key));
        showOnly(shown);
    }

    // The rows made, in order, those a search hides included.
    std::vector<Row*> rows() const {
        std::vector<Row*> made;
        for (const Slot& slot : places()) {
            if (slot.row != nullptr) made.push_back(static_cast<Row*>(slot.row));
        }
        return made;
    }
    // The rows made that the search keeps, in order.
    std::vector<Row*> shownRows() const {
        std::vector<Row*> shown;
        for (const Slot& slot : places()) {
            if (slot.row != nullptr && slot.shown) shown.push_back(static_cast<Row*>(slot.row));
        }
        return shown;
    }
    // How many records the search keeps, their rows made or not.
    std::size_t shownCount() const {
        return static_cast<std::size_t>(std::count_if(places().begin(), places().end(),
                                                      [](const Slot& slot) { return slot.shown; }));
    }

  private:
    std::vector<QString> keys_;
};

// A row of a `RowColumn`: to a screen reader one item of the list, named as the row says, with
// its links and buttons as its children.
class ListRow : public QWidget {
    Q_OBJECT

  public:
    explicit ListRow(QWidget* parent = nullptr);
};

}  // namespace kesto
