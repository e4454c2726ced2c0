#include "components/confirmation_blocks.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "components/accessible_widget.h"
#include "components/palette.h"

namespace kesto {
namespace {

constexpr qint64 blocksDrawnAtMost = 500;
constexpr qreal blockCornerRadius = 3;
constexpr qreal unfilledScale = 0.85;

}  // namespace

ConfirmationBlocks::ConfirmationBlocks(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCounts(0, 0);
}

void ConfirmationBlocks::setCounts(qint64 have, qint64 need) {
    have_ = have;
    need_ = need;
    setAccessibleNameKept(*this, QString::number(std::min(have, need)) + QStringLiteral(" of ") +
                                     QString::number(need) + QStringLiteral(" confirmations"));
    updateGeometry();
    update();
}

int ConfirmationBlocks::blockCount() const {
    return static_cast<int>(std::clamp<qint64>(need_, 1, blocksDrawnAtMost));
}

QSize ConfirmationBlocks::sizeHint() const {
    const int count = blockCount();
    return {count * blockSide + (count - 1) * spacing, blockSide};
}

QSize ConfirmationBlocks::minimumSizeHint() const {
    return sizeHint();
}

void ConfirmationBlocks::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Palette::litecoinAccent.on(*this);
    const QColor empty = Palette::litecoinBackground.on(*this);
    // An empty block is filled like the card it sits on: its outline alone shows it, in the
    // accent that fills the blocks already confirmed.
    const QColor emptyOutline = Palette::litecoinAccent.on(*this);
    const int count = blockCount();
    for (int i = 0; i < count; ++i) {
        const bool filled = i < have_;
        // In whole pixels, so that the outline is a crisp line.
        const qreal side = filled ? blockSide : std::round(blockSide * unfilledScale);
        const qreal inset = (blockSide - side) / 2;
        // Half a pixel in, so that the one-point outline stays inside the frame.
        const QRectF square(i * (blockSide + spacing) + inset + 0.5, inset + 0.5, side - 1,
                            side - 1);
        if (square.left() > width()) break;
        QPainterPath path;
        path.addRoundedRect(square, blockCornerRadius, blockCornerRadius);
        painter.fillPath(path, filled ? accent : empty);
        painter.setPen(QPen(filled ? accent : emptyOutline, 1));
        painter.drawPath(path);
    }
}

}  // namespace kesto
