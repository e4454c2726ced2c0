/*
 * Draws a theme icon centred in the widget, rendered afresh at each paint from the stored name and
 * colour, so a new symbol needs only a repaint.
 */
#include "components/symbol_image.h"

#include <QFontMetrics>
#include <QPainter>

#include "components/tinted_glyph.h"

namespace kesto {

SymbolImage::SymbolImage(QString iconName, DynamicColor colour, QWidget* parent)
    : QWidget(parent), iconName_(std::move(iconName)), colour_(colour) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolImage::setSymbol(QString iconName, DynamicColor colour) {
    iconName_ = std::move(iconName);
    colour_ = colour;
    update();
}

QSize SymbolImage::sizeHint() const {
    const int side = fontMetrics().height();
    return {side, side};
}

void SymbolImage::paintEvent(QPaintEvent*) {
    const int side = qMin(width(), height());
    const QPixmap glyph = tintedGlyph(iconName_, colour_.on(*this), side, devicePixelRatioF());
    // Without such an icon in the theme the widget stays blank but keeps its place.
    if (glyph.isNull()) return;
    QPainter painter(this);
    // Size in points, as the painter measures: at a ratio of 2, a glyph 32 pixels wide counts as
    // 16, and in a width of 20 starts at 2.
    const QSizeF shown = glyph.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                       glyph);
}

}  // namespace kesto
