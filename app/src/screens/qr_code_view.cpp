#include "screens/qr_code_view.h"

#include <QPainter>

#include <cmath>

namespace kesto {

QRCodeView::QRCodeView(const QString& text, QWidget* parent) : QWidget(parent) {
    setText(text);
}

void QRCodeView::setText(const QString& text) {
    text_ = text;
    matrix_ = QRMatrix::encode(text.toUtf8());
    update();
}

void QRCodeView::paintEvent(QPaintEvent*) {
    if (!matrix_) return;
    // Drawn in device pixels, each module a whole number of them when the frame allows, so
    // that the edges stay sharp at every size and scale.
    const qreal scale = devicePixelRatioF();
    const qreal side = std::floor(qMin(width(), height()) * scale);
    const int modules = matrix_->width() + 2 * quietZone;
    qreal module = std::floor(side / modules);
    if (module < 1) module = side / modules;
    const qreal drawn = module * modules;
    const qreal left = std::floor((width() * scale - drawn) / 2);
    const qreal top = std::floor((height() * scale - drawn) / 2);

    QPainter painter(this);
    painter.scale(1 / scale, 1 / scale);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(left, top, drawn, drawn), Qt::white);
    for (int row = 0; row < matrix_->width(); ++row) {
        for (int column = 0; column < matrix_->width(); ++column) {
            if (!matrix_->isDark(row, column)) continue;
            painter.fillRect(QRectF(left + (column + quietZone) * module,
                                    top + (row + quietZone) * module, module, module),
                             Qt::black);
        }
    }
}

}  // namespace kesto
