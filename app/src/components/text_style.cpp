#include "components/text_style.h"

#include <QFontInfo>

#include <algorithm>

namespace kesto {

QFont styledFont(TextStyle style, const QFont& body) {
    // Sizes in thirteenths of the body text: the proportions of the usual desktop scale
    // (title 2 at 17, title 3 at 15, body 13, callout 12, subheadline 11, caption 10).
    qreal thirteenths = 13;
    QFont::Weight weight = QFont::Normal;
    switch (style) {
        case TextStyle::title2:
            thirteenths = 17;
            break;
        case TextStyle::title3:
            thirteenths = 15;
            break;
        case TextStyle::body:
            break;
        case TextStyle::headline:
            weight = QFont::DemiBold;
            break;
        case TextStyle::callout:
            thirteenths = 12;
            break;
        case TextStyle::subheadline:
            thirteenths = 11;
            break;
        case TextStyle::caption:
            thirteenths = 10;
            break;
    }
    QFont font = body;
    if (body.pointSizeF() > 0) {
        font.setPointSizeF(body.pointSizeF() * thirteenths / 13);
    } else {
        font.setPixelSize(qMax(1, qRound(body.pixelSize() * thirteenths / 13)));
    }
    font.setWeight(weight);
    return font;
}

namespace {

// The body size at which the design's points are pixels.
constexpr qreal usualBodyPoints = 13;

}  // namespace

int designWidth(int points, const QFont& body) {
    const qreal size = body.pointSizeF() > 0 ? body.pointSizeF() : QFontInfo(body).pointSizeF();
    return std::max(points, qRound(points * size / usualBodyPoints));
}

}  // namespace kesto
