#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kesto {

class AppModel;

// A block of a bridge screen that lists records: a title, the line shown while there are none,
// then a row for each record, a faint line under each.
class RecordList : public QWidget {
    Q_OBJECT

  public:
    QLabel* emptyLine() const { return empty_; }

  protected:
    RecordList(AppModel& model, const QString& title, const QString& emptyText,
               QWidget* parent = nullptr);

    // Deletes the rows shown.
    void clearRows();
    void addRow(QWidget* row);

    AppModel& model_;
    QLabel* empty_;

  private:
    QVBoxLayout* rowsLayout_;
};

}  // namespace kesto
