#pragma once

#include <QObject>
#include <QPalette>

#include <utility>
#include <vector>

#include "components/palette.h"

class QWidget;

namespace kesto {

// Keeps colour roles of one widget's palette at palette colours in the appearance of the window
// the widget is in, and re-colours them in place when that appearance changes.
class PaletteTint : public QObject {
    Q_OBJECT

  public:
    // Sets `role` of `widget` to `colour` now and after every change of its palette.
    static void apply(QWidget& widget, QPalette::ColorRole role, const DynamicColor& colour);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit PaletteTint(QWidget& widget);
    void recolour();

    QWidget& widget_;
    std::vector<std::pair<QPalette::ColorRole, DynamicColor>> roles_;
};

}  // namespace kesto
