#pragma once

#include <QProxyStyle>

namespace kesto {

// The desktop's own style, with two things drawn the way the screens need them:
// - a freedesktop symbolic icon on a button takes the colour of the button's text, as the
//   desktop's own toolkit draws such icons (they come in one dark grey that a dark window
//   can't show);
// - a checked push button, the chosen segment of a choice, is filled with `Palette::ink` and
//   labelled in `Palette::textOnFill`, as the unit picker draws its chosen unit;
// - a push button keeps room beside its title in proportion to its font: the style's margin is
//   the same at any size, and at a large font the title would touch the border;
// - a toolbar's extension button shows the theme's symbolic chevron: the style's own image,
//   which every toolbar asks for as it is made, has Qt load every image-format plugin to read
//   it.
class AppStyle : public QProxyStyle {
    Q_OBJECT

  public:
    // Over the style named `baseStyle` (QStyleFactory's keys).
    explicit AppStyle(const QString& baseStyle);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Puts the application's widgets under `AppStyle` over the style they have now. Called once at
// start-up, after the application object exists.
void useAppStyle();

}  // namespace kesto
