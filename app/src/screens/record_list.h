#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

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

    // Whether `shown`, every text and id the rows would show, is what they show now; when it is
    // not, it is remembered as shown. The model tells of its lists after every poll, changed or
    // not, and rows rebuilt for nothing would take the keyboard focus off a link.
    bool showsAlready(QStringList shown);

    // Deletes the rows shown.
    void clearRows();
    void addRow(QWidget* row);

    AppModel& model_;
    QLabel* empty_;

  private:
    QVBoxLayout* rowsLayout_;
    std::optional<QStringList> shown_;
};

}  // namespace kesto
