#include "components/view_style.h"

#include <QFrame>
#include <QLayout>
#include <QPushButton>

#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"

namespace kesto {

QFont blockTitleFont(const QFont& body) {
    QFont font = styledFont(TextStyle::title3, body);
    font.setBold(true);
    return font;
}

QFont sheetTitleFont(const QFont& body) {
    QFont font = styledFont(TextStyle::title2, body);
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

QFrame* rowDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    PaletteTint::apply(*line, QPalette::WindowText, Palette::secondaryInk.withOpacity(0.3));
    return line;
}

void deleteItems(QLayout& layout) {
    while (QLayoutItem* item = layout.takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace kesto
