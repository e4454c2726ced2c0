#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace kesto {

class Field;

// "12 of 60 characters": hidden from a screen reader while the count is within the limit, so
// that each key typed isn't followed by the count; past the limit it is read out.
class CharacterCounter : public QLabel {
    Q_OBJECT

  public:
    explicit CharacterCounter(QWidget* parent = nullptr);

    bool overLimit() const { return overLimit_; }
    void setCount(qsizetype characters, qsizetype limit);

  private:
    bool overLimit_ = false;
};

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
    CharacterCounter* counter() const { return counter_; }

  signals:
    void nameChanged(const QString& name);

  private:
    void cutAndCount(const QString& name);
    void count(const QString& name);

    Field* field_;
    CharacterCounter* counter_;
};

}  // namespace kesto
