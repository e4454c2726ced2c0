/*
 * Draws a pill sized to its text: the size hint measures the text in the font the constructor set,
 * and painting centres it in the widget. The accessible name, the size and the picture all follow
 * from `network_`, so a change of network renews all three.
 */
#include "components/network_tag.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "components/network_colours.h"
#include "components/text_style.h"

namespace kesto {
namespace {

constexpr int horizontalPadding = 6;
constexpr int verticalPadding = 1;

}  // namespace

NetworkTag::NetworkTag(Network network, QWidget* parent) : QWidget(parent), network_(network) {
    QFont tagFont = styledFont(TextStyle::caption, font());
    tagFont.setWeight(QFont::DemiBold);
    setFont(tagFont);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void NetworkTag::setNetwork(Network network) {
    network_ = network;
    setAccessibleName(text());
    updateGeometry();
    update();
}

QSize NetworkTag::sizeHint() const {
    const QFontMetrics metrics(font());
    // A text 40 wide and 15 high asks for 52 by 17.
    return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding,
            metrics.height() + 2 * verticalPadding};
}

void NetworkTag::paintEvent(QPaintEvent*) {
    const NetworkColours& colours = networkColours(network_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke's middle runs half a pixel inside the edge, so that all of it shows.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height makes each end a half circle: a widget 17 high has a capsule of 16 and a
    // radius of 8.
    const qreal radius = capsule.height() / 2;
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);
    painter.fillPath(path, colours.background.on(*this));
    painter.setPen(QPen(colours.accent.withOpacity(0.5).on(*this), 1));
    painter.drawPath(path);
    painter.setPen(colours.text.on(*this));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace kesto
