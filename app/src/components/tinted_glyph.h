#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace kesto {

// The freedesktop icon `iconName`, its shape filled with `colour`, `side` points square at
// `pixelRatio`; null when the theme has no such icon. Symbolic icons come in one grey that a
// dark window can't show.
QPixmap tintedGlyph(const QString& iconName, const QColor& colour, int side, qreal pixelRatio);

// The same in two steps, for a glyph wanted in more than one colour: the theme's drawing of
// `iconName` (null when the theme has none), then a copy of it filled with `colour`. Each
// drawing reads and renders the icon's file.
QPixmap themeGlyph(const QString& iconName, int side, qreal pixelRatio);
QPixmap filledGlyph(const QPixmap& shape, const QColor& colour);

}  // namespace kesto
