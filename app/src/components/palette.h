#pragma once

#include <QColor>
#include <QFont>
#include <QRgb>
#include <QtGlobal>

class QPalette;
class QWidget;

namespace kesto {

enum class Appearance { light, dark };

// The appearance a palette stands for: dark when its window colour's lightness is below the
// middle, light otherwise.
Appearance appearanceOf(const QPalette& palette);

// The appearance of the window `widget` is in, read from the window colour it inherits.
Appearance appearanceOf(const QWidget& widget);

// A colour with one opaque RGB value for each appearance, picked when it is drawn.
class DynamicColor {
  public:
    constexpr DynamicColor(QRgb dark, QRgb light, qreal opacity = 1.0)
        : dark_(dark & RGB_MASK), light_(light & RGB_MASK), opacity_(opacity) {}

    QColor resolved(Appearance appearance) const;
    // The colour in the appearance of the window `widget` is in.
    QColor on(const QWidget& widget) const { return resolved(appearanceOf(widget)); }

    // The same colour drawn at `opacity` (0 to 1).
    constexpr DynamicColor withOpacity(qreal opacity) const { return {dark_, light_, opacity}; }

    constexpr QRgb dark() const { return dark_; }
    constexpr QRgb light() const { return light_; }

    constexpr bool operator==(const DynamicColor&) const = default;

  private:
    QRgb dark_;
    QRgb light_;
    qreal opacity_;
};

// One dynamic colour from its two 24-bit values.
constexpr DynamicColor dynamicColor(QRgb dark, QRgb light) {
    return {dark, light};
}

// The application's named colours and its monospaced font. Meaningful colours come only from
// here: the Litecoin blue family, the KESTO teal family, the inks, danger and success.
struct Palette {
    static constexpr DynamicColor ink = dynamicColor(0xE7ECF2, 0x16233A);
    static constexpr DynamicColor secondaryInk = dynamicColor(0xA3AFC0, 0x4A576B);
    static constexpr DynamicColor litecoinAccent = dynamicColor(0x6F9BE0, 0x345D9D);
    static constexpr DynamicColor litecoinText = dynamicColor(0xA9C4F0, 0x274A80);
    static constexpr DynamicColor litecoinBackground = dynamicColor(0x1B2638, 0xDEE7F5);
    static constexpr DynamicColor kestoAccent = dynamicColor(0x4FB3A9, 0x1D6F6A);
    static constexpr DynamicColor kestoText = dynamicColor(0x7FD0C7, 0x1D6F6A);
    static constexpr DynamicColor kestoBackground = dynamicColor(0x1B3438, 0xD9ECE9);
    static constexpr DynamicColor danger = dynamicColor(0xFF9B92, 0xB3261E);
    static constexpr DynamicColor success = dynamicColor(0x6FD08C, 0x1E7B34);
    // Links, in place of the desktop's link colour, which some dark themes set too dim to read
    // on their own window.
    static constexpr DynamicColor link = dynamicColor(0x8CC2FF, 0x1A5FB4);

    // Text on an `ink` or `danger` fill. Both fills are light in the dark appearance, where
    // white on them can't be read.
    static constexpr DynamicColor textOnFill = dynamicColor(0x16233A, 0xFFFFFF);

    // The system's fixed-pitch font at the body text's size, for addresses and keys.
    static QFont mono();
};

// `desktopFixed`, the font a desktop names for fixed-pitch text, if it is one; otherwise a
// fixed-pitch font of the same size found by its style hint, or by the font database where the
// hint finds none. Some desktops name a proportional font, or only the word "monospace".
QFont fixedPitchFont(const QFont& desktopFixed);

}  // namespace kesto
