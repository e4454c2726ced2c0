#pragma once

#include <QFont>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <QTextEdit>

#include "components/kept_heights.h"
#include "components/text_style.h"

namespace kesto {

// An address (or a script in hex) shown whole for checking: monospaced in the secondary ink,
// selectable, on one line where it fits, else on as few lines as the width allows, every line
// the same number of characters (the last one may be shorter), so that a user can read it
// against another copy a line at a time. The breaks are only drawn: a copy has none. Its
// accessible name is the text itself, its description "Address".
class AddressText : public QTextEdit {
    Q_OBJECT

  public:
    explicit AddressText(const QString& address, QWidget* parent = nullptr)
        : AddressText(address, TextStyle::callout, parent) {}
    // Monospaced in `style`'s size and weight: made in it, it is laid out once.
    AddressText(const QString& address, TextStyle style, QWidget* parent);

    QString address() const { return toPlainText(); }
    void setAddress(const QString& address);

    // The characters of each drawn line, at the width the view has now.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // What the heights depend on besides the width.
    struct Measure {
        QString address;
        QFont font;
        QMargins contents;
        bool operator==(const Measure&) const = default;
    };

    // The width of the lines `address` is broken into within `width`.
    int lineWidthWithin(const QString& address, int width) const;
    // Breaks the lines for `address` at the width the view has now.
    void breakLinesFor(const QString& address);
    int measureHeightForWidth(int width) const;

    mutable KeptHeights<Measure> heights_;
};

}  // namespace kesto
