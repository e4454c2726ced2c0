#pragma once

#include <QString>
#include <QTextEdit>

namespace kesto {

// An address (or a script in hex) shown whole for checking: monospaced in the secondary ink,
// selectable, on as few lines as the width allows, every line the same number of characters
// (the last one may be shorter), so that it can be read against another copy a line at a time.
// The breaks are only drawn: a copy of the text has none.
class AddressLines : public QTextEdit {
    Q_OBJECT

  public:
    explicit AddressLines(const QString& address, QWidget* parent = nullptr);

    QString address() const { return toPlainText(); }

    // The characters of each drawn line, at the width the view has now.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // How many characters each line holds at `width`: the fewest lines, then equal lengths.
    qsizetype lineLength(int width) const;
    // The width that wraps the text after every `length` characters, and never sooner.
    int wrapWidth(qsizetype length) const;
    void rewrap();
};

}  // namespace kesto
