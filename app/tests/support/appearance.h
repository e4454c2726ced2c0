#pragma once

#include <QColor>
#include <QImage>
#include <QRgb>

#include "components/palette.h"

class QWidget;

// Sets the application palette of a light or a dark desktop theme, as the system would.
void useAppearance(kesto::Appearance appearance);

// What `widget` shows on screen now.
QImage grabbed(QWidget& widget);

// How many pixels of `image` are exactly `colour` (alpha ignored).
int pixelsOf(const QImage& image, QRgb colour);

// `colour` of the palette in `appearance`, as a 24-bit value.
QRgb rgbOf(const kesto::DynamicColor& colour, kesto::Appearance appearance);

// The WCAG contrast ratio of two colours, from 1 to 21.
double contrastRatio(QRgb a, QRgb b);

// Restores the light appearance when a test ends.
class AppearanceTest {
  public:
    AppearanceTest() { useAppearance(kesto::Appearance::light); }
    ~AppearanceTest() { useAppearance(kesto::Appearance::light); }
};
