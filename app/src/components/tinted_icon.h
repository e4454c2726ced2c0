#pragma once

#include <QIcon>
#include <QString>

#include "components/palette.h"

class QWidget;

namespace kesto {

// The freedesktop icon `iconName`, its shape filled with `colour` in the appearance `widget` is
// in, `side` points square. Symbolic icons come in one grey that a dark window can't show.
QIcon tintedIcon(const QString& iconName, const DynamicColor& colour, const QWidget& widget,
                 int side);

}  // namespace kesto
