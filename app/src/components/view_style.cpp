#include "components/view_style.h"

#include <QEvent>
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

namespace {

// Keeps a button's text in the link colour of its window's appearance: a colour set once stays
// that of the appearance it was set under.
class LinkColour final : public QObject {
  public:
    explicit LinkColour(QPushButton& button) : QObject(&button), button_(button) {
        recolour();
        button.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &button_ && event->type() == QEvent::PaletteChange) recolour();
        return false;
    }

  private:
    void recolour() {
        QPalette palette = button_.palette();
        const QColor link = Palette::link.resolved(appearanceOf(palette));
        // Disabled, it keeps the window's disabled text: it reads as disabled, not as a link.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::ButtonText, link);
        }
        // Setting the palette comes back here; an unchanged one ends it.
        if (palette != button_.palette()) button_.setPalette(palette);
    }

    QPushButton& button_;
};

}  // namespace

void makeLinkStyled(QPushButton& button) {
    button.setFlat(true);
    button.setCursor(Qt::PointingHandCursor);
    new LinkColour(button);
}

QFrame* rowDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    PaletteTint::apply(*line, QPalette::WindowText, Palette::secondaryInk.withOpacity(0.3));
    return line;
}

void retire(QWidget* widget) {
    if (widget == nullptr) return;
    widget->hide();
    widget->deleteLater();
}

void retireItems(QLayout& layout) {
    while (QLayoutItem* item = layout.takeAt(0)) {
        retire(item->widget());
        delete item;
    }
}

}  // namespace kesto
