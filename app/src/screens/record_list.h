#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kesto {

class AppModel;
class RowColumn;

// A block of a bridge screen that lists records: a title, the line shown while there are none,
// then the rows, kept by their record from one refresh to the next.
class RecordList : public QWidget {
    Q_OBJECT

  public:
    QLabel* emptyLine() const { return empty_; }
    QLabel* title() const { return title_; }
    // The rows' column: a list to a screen reader.
    RowColumn* column() const { return column_; }

  protected:
    RecordList(AppModel& model, const QString& title, const QString& emptyText,
               QWidget* parent = nullptr);

    // Puts the rows' column under the empty line; the focus of the last row to go lands on the
    // title.
    void setColumn(RowColumn* column);

    AppModel& model_;
    QLabel* title_;
    QLabel* empty_;

  private:
    QVBoxLayout* layout_;
    RowColumn* column_ = nullptr;
};

// The space between two rows of a record list, with the line drawn in its middle.
inline constexpr int recordRowSpacing = 17;

}  // namespace kesto
