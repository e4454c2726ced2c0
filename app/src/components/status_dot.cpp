/*
 * Fills the widget's fixed square with a circle, resolving the colour against the widget at each
 * paint, so that setColour only has to store it and ask for a repaint.
 */
#include "components/status_dot.h"

#include <QPainter>

namespace kesto {

StatusDot::StatusDot(DynamicColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    setFixedSize(diameter, diameter);
}

void StatusDot::setColour(DynamicColor colour) {
    colour_ = colour;
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_.on(*this));
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace kesto
