/*
 * Draws a themed icon in a square one text line high, looking it up and filling it with its colour
 * at each paint, so a new name or colour needs only a repaint.
 */
#include "screens/symbol_image.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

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
    const QIcon icon = QIcon::fromTheme(iconName_);
    if (icon.isNull()) return;
    const int side = qMin(width(), height());
    QPixmap glyph = icon.pixmap(QSize(side, side), devicePixelRatioF());
    if (glyph.isNull()) return;
    {
        // The icon's own shape, filled with the palette colour of this appearance.
        QPainter tint(&glyph);
        // SourceIn keeps the glyph's alpha and replaces its colours, so soft edges stay soft.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(glyph.rect(), colour_.on(*this));
    }
    QPainter painter(this);
    // In widget units, not pixels: a 32-pixel glyph at ratio 2 is 16 wide, and a 20-wide widget
    // draws it at x = 2.
    const QSizeF shown = glyph.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                       glyph);
}

}  // namespace kesto
