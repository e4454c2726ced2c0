#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace kesto {

class Field;

// The name of a saved address as it is typed, with its "12 of 60 characters" counter. A longer
// text, typed or pasted, is cut to its first 60 characters at once.
class NameField : public QWidget {
    Q_OBJECT

  public:
    // `name` is shown as given, even when it is longer than the limit.
    explicit NameField(const QString& name = QString(), QWidget* parent = nullptr);

    QString name() const;
    void setName(const QString& name);

    Field* field() const { return field_; }
    QLabel* counter() const { return counter_; }

  signals:
    void nameChanged(const QString& name);

  private:
    void cutAndCount(const QString& name);
    void count(const QString& name);

    Field* field_;
    QLabel* counter_;
};

}  // namespace kesto
