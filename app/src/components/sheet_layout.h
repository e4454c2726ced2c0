#pragma once

#include <QObject>

class QDialog;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace kesto {

// A sheet's layout: its blocks in an area that scrolls where the screen is too low for them,
// and under it the button row, always in sight. The sheet is as tall as its wrapped blocks
// need at its width, at most as tall as its screen's free area, and kept within that area as
// it grows. Made on the sheet, which owns it.
class SheetLayout : public QObject {
  public:
    // `width` in the design's points (`designWidth`), narrowed to the screen where it must be.
    SheetLayout(QDialog& sheet, int width, int margin, int spacing);

    // Where the blocks go, top to bottom.
    QVBoxLayout* body() const { return body_; }
    // The button row, under the blocks.
    QHBoxLayout* buttons() const { return buttons_; }
    QScrollArea* area() const { return area_; }

    // Sets the sheet's width for its screen, and its height for what its blocks show now.
    void fit();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QDialog& sheet_;
    int width_;
    int margin_;
    QScrollArea* area_;
    QVBoxLayout* body_;
    QHBoxLayout* buttons_;
};

}  // namespace kesto
