#include "components/qr_code_view.h"

#include <QPainter>

#include <cmath>

namespace kesto {

QRCodeView::QRCodeView(const QString& text, QWidget* parent) : QWidget(parent) {
    setText(text);
}

void QRCodeView::setText(const QString& text) {
    text_ = text;
    matrix_ = QRMatrix::encode(text.toUtf8());
    // A screen reader meets the picture as what it encodes.
    setAccessibleName(text.isEmpty() ? QString() : QStringLiteral("QR code of ") + text);
    update();
}

void QRCodeView::setLightMargin(int points) {
    lightMargin_ = qMax(0, points);
    update();
}

void QRCodeView::paintEvent(QPaintEvent*) {
    if (!matrix_) return;
    // Drawn in device pixels, each module a whole number of them when the frame allows, so
    // that the edges stay sharp at every size and scale: the largest module for which the code
    // and the part of its quiet zone the surroundings lack fit the frame.
    const qreal scale = devicePixelRatioF();
    const qreal side = std::floor(qMin(width(), height()) * scale);
    const qreal light = std::floor(lightMargin_ * scale);
    const int modules = matrix_->width();
    qreal module = 0;
    qreal margin = 0;
    for (qreal tried = std::floor(side / modules); tried >= 1; --tried) {
        const qreal lacking = qMax<qreal>(0, quietZone * tried - light);
        if (tried * modules + 2 * lacking <= side) {
            module = tried;
            margin = lacking;
            break;
        }
    }
    if (module == 0) {
        module = side / (modules + 2 * quietZone);
        margin = quietZone * module;
    }
    const qreal drawn = module * modules + 2 * margin;
    const qreal left = std::floor((width() * scale - drawn) / 2);
    const qreal top = std::floor((height() * scale - drawn) / 2);

    QPainter painter(this);
    painter.scale(1 / scale, 1 / scale);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(left, top, drawn, drawn), Qt::white);
    for (int row = 0; row < modules; ++row) {
        for (int column = 0; column < modules; ++column) {
            if (!matrix_->isDark(row, column)) continue;
            painter.fillRect(QRectF(left + margin + column * module, top + margin + row * module,
                                    module, module),
                             Qt::black);
        }
    }
}

}  // namespace kesto
