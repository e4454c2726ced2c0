#pragma once

#include <QMultiHash>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <utility>
#include <vector>

#include "components/accessible_widget.h"

class QVBoxLayout;

namespace kesto {

// The rows of a list of records, one under the other with a faint line under each, kept from
// one refresh to the next by their record's key. A refresh touches only what changed: a row
// whose record is listed again keeps its widget and its focus, a new record gets a new row, and
// only the rows of records that went are retired. A search hides and shows rows, never makes
// them anew. To a screen reader the column is a list and each row an item of it.
class RowColumn : public QWidget {
    Q_OBJECT

  public:
    // Whether a faint line is drawn under each row, in the middle of the `spacing` below it.
    enum class Dividers { drawn, none };

    RowColumn(int spacing, Dividers dividers, QWidget* parent = nullptr);

    // Where the keyboard goes when the focused row goes or is hidden and no row is left shown:
    // the first of `fallbacks` that shows, such as the list's search field, then its heading.
    void setFocusFallbacks(std::vector<QWidget*> fallbacks) { fallbacks_ = std::move(fallbacks); }

    // How many rows were made since the column was: a refresh that changed one row of many makes
    // none, and a search makes none.
    std::size_t rowsMade() const { return made_; }
    // The lines drawn under the rows shown.
    int dividerCount() const;

  protected:
    // Puts `rows` in the column in their order; `gone` are retired. A row that held the focus
    // and goes passes it to the row that takes its place, or the one above, or the fallback.
    void place(std::vector<QWidget*> rows, const std::vector<QWidget*>& gone);
    // Shows only the rows `shown` says, passing on the focus of a row it hides.
    void showOnly(const std::vector<bool>& shown);
    void countMade() { ++made_; }

    void paintEvent(QPaintEvent* event) override;

  private:
    // Where the focus goes from `row`, which leaves: the same stop of the next row still shown,
    // else of the one above, else the fallback. Null while the focus is elsewhere.
    QWidget* focusAfter(QWidget* row, const std::vector<QWidget*>& staying) const;
    static std::vector<QWidget*> tabStops(QWidget& row);
    // Tab goes through the rows' stops as the rows stand: a widget made later joins the window's
    // focus chain at its end, wherever it shows.
    void chainRows();
    // Room under the last row for its line, while a row shows.
    void fitMargins();

    QVBoxLayout* layout_;
    std::vector<QWidget*> placed_;
    std::vector<QWidget*> fallbacks_;
    std::size_t made_ = 0;
    int spacing_;
    Dividers dividers_;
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
    // compares with what it shows.
    template <class Records, class KeyOf, class Make, class Update>
    void show(const Records& records, KeyOf keyOf, Make make, Update update) {
        QMultiHash<QString, Row*> shown;
        for (std::size_t i = 0; i < rows_.size(); ++i) shown.insert(keys_[i], rows_[i]);
        std::vector<Row*> rows;
        std::vector<QString> keys;
        for (const auto& record : records) {
            QString key = keyOf(record);
            Row* row = shown.take(key);
            if (row == nullptr) {
                row = make(record);
                countMade();
            } else {
                update(*row, record);
            }
            rows.push_back(row);
            keys.push_back(std::move(key));
        }
        std::vector<QWidget*> gone(shown.begin(), shown.end());
        rows_ = std::move(rows);
        keys_ = std::move(keys);
        place(std::vector<QWidget*>(rows_.begin(), rows_.end()), gone);
    }

    // Shows only the rows for which `keep(row)` holds, and hides the others.
    template <class Keep>
    void filter(Keep keep) {
        std::vector<bool> shown;
        shown.reserve(rows_.size());
        for (const Row* row : rows_) shown.push_back(keep(*row));
        showOnly(shown);
    }

    // Every row, in order, those a search hides included.
    const std::vector<Row*>& rows() const { return rows_; }
    // The rows a search keeps, in order.
    std::vector<Row*> shownRows() const {
        std::vector<Row*> shown;
        for (Row* row : rows_) {
            if (!row->isHidden()) shown.push_back(row);
        }
        return shown;
    }

  private:
    std::vector<Row*> rows_;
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
