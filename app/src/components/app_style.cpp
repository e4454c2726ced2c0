/*
 * Draws chosen segments and symbolic icons itself and leaves other elements to the wrapped style.
 * The panel and the label of a button are painted by separate calls, and both ask
 * `isChosenSegment`, so that fill and text colour change together. Label changes go into a copy of
 * the style option, which the wrapped style then draws. Sizes and standard icons are likewise
 * adjusted around what the wrapped style answers.
 */
#include "components/app_style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>

#include "components/palette.h"
#include "components/tinted_glyph.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qreal segmentCornerRadius = 4;

// Goes by the theme name; an icon made from a pixmap has none and keeps its own colours.
bool isSymbolic(const QIcon& icon) {
    return icon.name().endsWith("-symbolic"_L1);
}

// `icon` drawn in the button text colours of `palette`, one for use and one for disabled.
QIcon tintedLike(const QIcon& icon, const QPalette& palette, const QSize& size, qreal pixelRatio) {
    // The glyph is sized by the height alone. Where none is found the icon is returned as it came.
    const QPixmap shape = themeGlyph(icon.name(), size.height(), pixelRatio);
    if (shape.isNull()) return icon;
    QIcon tinted;
    for (const auto& [group, mode] : {std::pair{QPalette::Active, QIcon::Normal},
                                      std::pair{QPalette::Disabled, QIcon::Disabled}}) {
        tinted.addPixmap(filledGlyph(shape, palette.color(group, QPalette::ButtonText)), mode);
    }
    return tinted;
}

// The ratio of the device painted on; a painter without one counts as 1.
qreal pixelRatioOf(const QPainter* painter) {
    return painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
}

// A null `widget` fails the cast and gives false. Flat buttons are left out, even when checked.
bool isChosenSegment(const QStyleOption* option, const QWidget* widget) {
    const auto* button = qobject_cast<const QPushButton*>(widget);
    return button && button->isCheckable() && !button->isFlat() &&
           (option->state & QStyle::State_On);
}

}  // namespace

AppStyle::AppStyle(const QString& baseStyle) : QProxyStyle(baseStyle) {}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                             QPainter* painter, const QWidget* widget) const {
    if (element == PE_PanelButtonCommand && isChosenSegment(option, widget)) {
        const Appearance appearance = appearanceOf(option->palette);
        const bool enabled = option->state & State_Enabled;
        const DynamicColor fill = enabled ? Palette::ink : Palette::secondaryInk.withOpacity(0.4);
        QPainterPath shape;
        // Half a pixel in on each side: a button of 80 by 24 gets a shape of 79 by 23.
        shape.addRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5),
                             segmentCornerRadius, segmentCornerRadius);
        // Saved and restored so that antialiasing doesn't carry over to whatever is painted next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(shape, fill.resolved(appearance));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    if (element == CE_PushButtonLabel) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            // The option is const and belongs to the caller; changing the copy leaves the widget's
            // palette alone.
            QStyleOptionButton shown = *button;
            if (isChosenSegment(option, widget)) {
                const Appearance appearance = appearanceOf(option->palette);
                // Without a group this sets the colour for all of them, the disabled one included,
                // so the disabled colour has to be set after it.
                shown.palette.setColor(QPalette::ButtonText,
                                       Palette::textOnFill.resolved(appearance));
                shown.palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                                       Palette::secondaryInk.withOpacity(0.5).resolved(appearance));
            }
            // Comes after the palette change, so that the icon on a chosen segment takes the
            // colour of its label.
            if (isSymbolic(shown.icon)) {
                shown.icon =
                    tintedLike(shown.icon, shown.palette, shown.iconSize, pixelRatioOf(painter));
            }
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
    }
    if (element == CE_ToolButtonLabel) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            if (isSymbolic(button->icon)) {
                // Copied only for a symbolic icon; other tool buttons fall through to the
                // unchanged call at the end.
                QStyleOptionToolButton shown = *button;
                shown.icon =
                    tintedLike(shown.icon, shown.palette, shown.iconSize, pixelRatioOf(painter));
                QProxyStyle::drawControl(element, &shown, painter, widget);
                return;
            }
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                 const QWidget* widget) const {
    QSize shown = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_PushButton && option != nullptr) {
        // One average character on either side, where that is more than the style gives.
        const int wanted = 2 * option->fontMetrics.averageCharWidth();
        // What the style added to the contents. With a character width of 8, contents of 60 and a
        // styled width of 70, 16 is wanted and 10 given, so the button becomes 76 wide.
        const int given = shown.width() - size.width();
        if (wanted > given) shown.rwidth() += wanted - given;
    }
    return shown;
}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                             const QWidget* widget) const {
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
        const QIcon chevron = QIcon::fromTheme(icon == SP_ToolBarHorizontalExtensionButton
                                                   ? QStringLiteral("pan-end-symbolic")
                                                   : QStringLiteral("pan-down-symbolic"));
        // A theme without the chevron leaves the style's own image in use.
        if (!chevron.isNull()) return chevron;
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

void useAppStyle() {
    // Only the name is passed on: the proxy makes its own base style from it, as `setStyle` takes
    // ownership of the new style and may delete the old.
    QApplication::setStyle(new AppStyle(QApplication::style()->name()));
}

}  // namespace kesto
