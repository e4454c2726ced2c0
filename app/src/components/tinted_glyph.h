#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace kesto {

// The freedesktop icon `iconName`, its shape filled with `colour`, `side` points square at
// `pixelRatio`; null when the theme has no such icon. Symbolic icons come in one grey that a
// dark window can't show.
QPixmap tintedGlyph(const QString& iconName, const QColor& colour, int side, qreal pixelRatio);

}  // namespace kesto
