/*
 * Builds one segment per unit and shows in them the choice held in the AmountDisplay. A click only
 * emits unitChosen; the stored unit changes when setAmountDisplay is called, which then refreshes
 * the segments' checks, enabled states and price notes.
 */
#include "components/unit_picker.h"

#include <QHBoxLayout>
#include <QPainter>

#include "components/arrow_choice.h"
#include "components/palette.h"
#include "components/unit_segment.h"

namespace kesto {

UnitPicker::UnitPicker(AmountDisplay amounts, QWidget* parent)
    : QWidget(parent), amounts_(std::move(amounts)) {
    setAccessibleName(QStringLiteral("Show amounts in"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    for (std::size_t index = 0; index < allAmountUnits.size(); ++index) {
        const AmountUnit unit = allAmountUnits[index];
        auto* segment = new UnitSegment(unit, this);
        // A unit that needs a price gets its tooltip in showChoice instead, as the note comes from
        // the current amounts.
        if (!facts(unit).needsPrice) {
            segment->setToolTip(QStringLiteral("Amounts in ") + displayName(unit));
        }
        // `unit` is captured by value because the connection outlives this pass of the loop.
        connect(segment, &UnitSegment::clicked, this, [this, unit] { emit unitChosen(unit); });
        layout->addWidget(segment);
        segments_[index] = segment;
    }

    // Both calls use segments_, whose pointers are null until the loop has filled them.
    chooseWithArrows({segments_.begin(), segments_.end()});
    showChoice();
}

void UnitPicker::setAmountDisplay(AmountDisplay amounts) {
    amounts_ = std::move(amounts);
    showChoice();
}

void UnitPicker::showChoice() {
    for (UnitSegment* segment : segments_) {
        // Selection shows the stored choice, also when it is USD without a usable price.
        segment->setChecked(segment->unit() == amounts_.unit);
        segment->setEnabled(amounts_.canChoose(segment->unit()));
        if (facts(segment->unit()).needsPrice) segment->setToolTip(amounts_.usdNote());
    }
}

void UnitPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::secondaryInk.withOpacity(0.35).on(*this), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a point in from each side, the 1-point line lies wholly inside the widget; on the edge
    // itself its outer half would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

}  // namespace kesto
