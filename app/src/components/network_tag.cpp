#include "components/network_tag.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "components/palette.h"
#include "components/text_style.h"

namespace kesto {
namespace {

constexpr int horizontalPadding = 6;
constexpr int verticalPadding = 1;

struct TagColours {
    DynamicColor text;
    DynamicColor fill;
    DynamicColor outline;
};

TagColours coloursOf(Network network) {
    if (network == Network::litecoin) {
        return {Palette::litecoinText, Palette::litecoinBackground,
                Palette::litecoinAccent.withOpacity(0.5)};
    }
    return {Palette::kestoText, Palette::kestoBackground, Palette::kestoAccent.withOpacity(0.5)};
}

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
    return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding,
            metrics.height() + 2 * verticalPadding};
}

void NetworkTag::paintEvent(QPaintEvent*) {
    const TagColours colours = coloursOf(network_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke's middle runs half a pixel inside the edge, so that all of it shows.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);
    painter.fillPath(path, colours.fill.on(*this));
    painter.setPen(QPen(colours.outline.on(*this), 1));
    painter.drawPath(path);
    painter.setPen(colours.text.on(*this));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace kesto
