#include "address_book/view_style.h"

#include <QPushButton>

namespace kesto {

QFont blockTitleFont(const QFont& body) {
    QFont font = body;
    // Fifteen thirteenths of the body text, as the desktop scale sets a third-level title.
    if (body.pointSizeF() > 0) {
        font.setPointSizeF(body.pointSizeF() * 15 / 13);
    } else {
        font.setPixelSize(qMax(1, qRound(body.pixelSize() * 15.0 / 13)));
    }
    font.setBold(true);
    return font;
}

void makeLinkStyled(QPushButton& button) {
    button.setFlat(true);
    button.setCursor(Qt::PointingHandCursor);
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    button.setPalette(palette);
}

}  // namespace kesto
