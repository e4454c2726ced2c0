#include "components/unit_segment.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

#include "components/palette.h"
#include "components/text_style.h"
#include "components/unit_names.h"

namespace kesto {

namespace {

constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 3;
constexpr qreal cornerRadius = 4;

}  // namespace

UnitSegment::UnitSegment(AmountUnit unit, QWidget* parent) : QAbstractButton(parent), unit_(unit) {
    setText(displayName(unit));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont UnitSegment::labelFont(bool selected) const {
    QFont font = styledFont(TextStyle::caption, this->font());
    if (selected) font.setWeight(QFont::DemiBold);
    return font;
}

QSize UnitSegment::sizeHint() const {
    // Measured in the selected weight, so that choosing a unit doesn't move its neighbours.
    const QFontMetrics metrics(labelFont(true));
    return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding,
            metrics.height() + 2 * verticalPadding};
}

void UnitSegment::paintEvent(QPaintEvent*) {
    const bool selected = isChecked();
    const bool enabled = isEnabled();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (selected) {
        const DynamicColor fill = enabled ? Palette::ink : Palette::secondaryInk.withOpacity(0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill.on(*this));
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    }

    const DynamicColor ink = !enabled   ? Palette::secondaryInk.withOpacity(0.5)
                             : selected ? Palette::textOnFill
                                        : Palette::ink;
    painter.setPen(ink.on(*this));
    painter.setFont(labelFont(selected));
    painter.drawText(rect(), Qt::AlignCenter, text());

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

}  // namespace kesto
