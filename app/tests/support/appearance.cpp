/*
 * Switches the application between a light and a dark palette and measures what widgets then draw.
 * A test sets the appearance, grabs a widget as an image, then counts the pixels of a resolved
 * palette colour or compares the contrast of two colours.
 */
#include "support/appearance.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

void useAppearance(kesto::Appearance appearance) {
    // The desktop's own window colours (Adwaita's), not the palette's.
    const bool dark = appearance == kesto::Appearance::dark;
    const QColor window = dark ? QColor(0x30, 0x30, 0x30) : QColor(0xF6, 0xF5, 0xF4);
    // The constructor derives a full palette from the window colour; the calls below replace only
    // the roles they name.
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Text, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Base, dark ? QColor(0x24, 0x24, 0x24) : Qt::white);
    palette.setColor(QPalette::Link, dark ? QColor(0x78, 0xAE, 0xED) : QColor(0x1B, 0x6A, 0xCB));
    QApplication::setPalette(palette);
    // Widgets hear of the change through posted events.
    QCoreApplication::sendPostedEvents();
}

QImage grabbed(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int pixelsOf(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // RGB32 pixels read back with alpha 0xff while rgbOf() clears it, so both sides are
            // masked before they are compared.
            if ((image.pixel(x, y) & RGB_MASK) == (colour & RGB_MASK)) ++count;
        }
    }
    return count;
}

QRgb rgbOf(const kesto::DynamicColor& colour, kesto::Appearance appearance) {
    return colour.resolved(appearance).rgb() & RGB_MASK;
}

double contrastRatio(QRgb a, QRgb b) {
    const auto luminance = [](QRgb rgb) {
        const auto linear = [](int channel) {
            const double c = channel / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) +
               0.0722 * linear(qBlue(rgb));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Lighter over darker makes the argument order irrelevant: black and white give 1.05 / 0.05 =
    // 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
