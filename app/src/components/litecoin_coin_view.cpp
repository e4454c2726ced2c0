/*
 * Parses the coin's SVG once, at construction, and renders it as vectors on each paint, scaled to
 * fill the fixed square.
 */
#include "components/litecoin_coin_view.h"

#include <QPainter>
#include <QString>

#include "components/images.h"

namespace kesto {

LitecoinCoinView::LitecoinCoinView(int side, QWidget* parent)
    : QWidget(parent), renderer_(QString(litecoinCoinImage)) {
    setFixedSize(side, side);
}

void LitecoinCoinView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer_.render(&painter, QRectF(rect()));
}

}  // namespace kesto
