#include "components/tinted_button.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace kesto {

TintedButton::TintedButton(const QString& text, DynamicColor tint, QWidget* parent)
    : QPushButton(text, parent), tint_(tint) {
    recolour();
}

void TintedButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) recolour();
}

void TintedButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    // The style marks the focus in its own highlight colour, which the tinted fill hides: a
    // ring in the label's colour inside the fill shows where the keyboard is.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::textOnFill.on(*this), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 3, 3);
}

bool TintedButton::focusNextPrevChild(bool next) {
    // Turned off while it has the keyboard, as the action it starts holds its form, the button
    // keeps the keyboard from the next control instead of handing it on: Qt then leaves no
    // control focused, and the action gives it back where the user acted once it ends.
    if (!isEnabled() && hasFocus()) return false;
    return QPushButton::focusNextPrevChild(next);
}

void TintedButton::recolour() {
    const QColor fill = tint_.on(*this);
    const QColor text = Palette::textOnFill.on(*this);
    // The colours this button would have untinted, from the window it is in.
    const QPalette inherited =
        parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    // Mixed into the window colour by hand: the style draws button colours without their alpha.
    // Faint, so that the desktop's disabled text reads on it as on any disabled button.
    const QColor window = inherited.color(QPalette::Window);
    const auto mix = [](int tint, int behind) { return (tint * 15 + behind * 85) / 100; };
    const QColor fadedFill(mix(fill.red(), window.red()), mix(fill.green(), window.green()),
                           mix(fill.blue(), window.blue()));
    QPalette coloured = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        coloured.setColor(group, QPalette::Button, fill);
        coloured.setColor(group, QPalette::ButtonText, text);
    }
    coloured.setColor(QPalette::Disabled, QPalette::Button, fadedFill);
    coloured.setColor(QPalette::Disabled, QPalette::ButtonText,
                      inherited.color(QPalette::Disabled, QPalette::ButtonText));
    // Setting the palette comes back here; an unchanged one ends it.
    if (coloured != palette()) setPalette(coloured);
}

}  // namespace kesto
