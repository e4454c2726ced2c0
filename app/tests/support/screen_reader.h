#pragma once

#include <QObject>

class QAccessibleInterface;
class QEvent;
class QWidget;

// Stands in for a screen reader while it lives. A reader's bridge is told of what happens in
// the program (a window activated or deactivated, the focus moving, a widget shown or hidden),
// reads the element at once, and the reader asks about it later, from the event loop, by the
// element's id. This one does both, so that an element read after its widget began to go, or
// kept by the accessibility layer after the widget went, is read under the sanitizers. The
// accessibility layer's own events don't reach it: the offscreen platform keeps that layer off.
class ScreenReader : public QObject {
  public:
    ScreenReader();
    ~ScreenReader() override;

    // How many elements it has read since it started.
    int elementsRead() const { return read_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int read_ = 0;
};

// Reads every element under `element` as a reader walking the tree does, and returns how many
// it read; an element whose widget is gone is not read further.
int readTree(QAccessibleInterface* element);

// Runs the press action that `widget`'s accessible element offers, as a reader's user does;
// false when it offers none. A push button's press clicks it a moment later, from the event
// loop.
bool pressAsReader(QWidget& widget);
