#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace kesto {

// A labelled single-line text field: the label above, the field below with the label as its
// accessible name and `prompt` as its placeholder. The caller reads and writes the text through
// `text`, `setText` and `textChanged`.
class Field : public QWidget {
    Q_OBJECT

  public:
    Field(const QString& label, bool monospaced, const QString& prompt, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    QString label() const;
    void setLabel(const QString& label);
    void setPrompt(const QString& prompt);

    QLineEdit* lineEdit() const { return edit_; }
    QLabel* labelView() const { return label_; }

  signals:
    // Every change of the text, typed or set.
    void textChanged(const QString& text);

  private:
    QLabel* label_;
    QLineEdit* edit_;
};

}  // namespace kesto
