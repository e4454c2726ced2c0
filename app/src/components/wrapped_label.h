#pragma once

#include "components/word_wrap_label.h"

class QTextLayout;

namespace kesto {

// A label of plain text that wraps onto as many lines as its width needs, breaking inside a
// word only where that word alone is wider than the line (a long name, address or path), so
// that no text makes it wider than the room it is given. Selecting with the mouse follows Qt's
// own wrapping, which is the same wherever every word fits.
class WrappedLabel : public WordWrapLabel {
    Q_OBJECT

  public:
    explicit WrappedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

  protected:
    int measureHeightForWidth(int width) const override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // The width text may take within a label `width` wide.
    int textWidthWithin(int width) const;
    bool hasWordWiderThan(int textWidth) const;
    // Lays the text out `textWidth` wide, breaking words where they must; returns its height.
    qreal layOut(QTextLayout& layout, int textWidth) const;
};

}  // namespace kesto
