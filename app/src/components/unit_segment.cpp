/*
 * Draws one checkable segment as centred text, on a rounded fill when checked, and presents it to
 * assistive technology as a radio button. A click, from the mouse or from an accessible action,
 * leaves the checked state alone, because nextCheckState() is empty; only a setChecked() from
 * outside moves it. Painting and the accessible state both read isChecked(), so they agree. The
 * first segment built installs the accessibility factory for them all.
 */
#include "components/unit_segment.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

#include "components/accessible_widget.h"
#include "components/palette.h"
#include "components/text_style.h"

namespace kesto {

namespace {

constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 3;
constexpr qreal segmentCornerRadius = 4;

// One of the exclusive choices to a screen reader: a radio button whose every action asks for
// its unit as a click does, and never flips the shown choice by itself. A reader may still ask
// while the segment is being deleted: it then says nothing, offers nothing and does nothing.
class AccessibleSegment : public LiveAccessibleWidget {
  public:
    explicit AccessibleSegment(UnitSegment* segment)
        : LiveAccessibleWidget(segment, QAccessible::RadioButton) {}

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return QString();
        // An accessible name set on the widget wins; the visible text stands in only while there
        // is none.
        if (kind == QAccessible::Name && segment()->accessibleName().isEmpty()) {
            return segment()->text();
        }
        return LiveAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        if (!isValid()) return goneState();
        QAccessible::State shown = LiveAccessibleWidget::state();
        shown.checkable = true;
        shown.checked = segment()->isChecked();
        return shown;
    }

    QStringList actionNames() const override {
        if (!isValid()) return {};
        QStringList names;
        if (segment()->isEnabled()) names << pressAction() << toggleAction();
        return names + LiveAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (!isValid()) return;
        if (action == pressAction() || action == toggleAction()) {
            // Both actions end in click(), which emits clicked without flipping the check. They
            // are handled here and never passed on to the base class.
            if (segment()->isEnabled()) segment()->click();
            return;
        }
        LiveAccessibleWidget::doAction(action);
    }

  private:
    // The cast holds because the factory builds this interface only from a UnitSegment. Callers
    // check isValid() first.
    UnitSegment* segment() const { return static_cast<UnitSegment*>(widget()); }
};

// Qt offers a factory the class names along an object's inheritance chain, so this answers to one
// exact name; nullptr leaves the object to other factories.
QAccessibleInterface* accessibleSegment(const QString& className, QObject* object) {
    if (className != QLatin1StringView(UnitSegment::staticMetaObject.className())) return nullptr;
    auto* segment = qobject_cast<UnitSegment*>(object);
    return segment == nullptr ? nullptr : new AccessibleSegment(segment);
}

}  // namespace

UnitSegment::UnitSegment(AmountUnit unit, QWidget* parent) : QAbstractButton(parent), unit_(unit) {
    // A static local is initialised once, so any number of segments installs one factory. The
    // comma supplies the value that installFactory(), being void, can't.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleSegment), true);
    Q_UNUSED(factoryInstalled);
    setText(displayName(unit));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont UnitSegment::labelFont(bool selected) const {
    // The local already hides font() here, hence the explicit this->.
    QFont font = styledFont(TextStyle::caption, this->font());
    if (selected) font.setWeight(QFont::DemiBold);
    return font;
}

QSize UnitSegment::sizeHint() const {
    // Measured in the selected weight, so that choosing a unit doesn't move its neighbours.
    const QFontMetrics metrics(labelFont(true));
    // A label 30 wide and 14 high gives 30 + 2 * 10 = 50 by 14 + 2 * 3 = 20.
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
        painter.drawRoundedRect(QRectF(rect()), segmentCornerRadius, segmentCornerRadius);
    }

    // Disabled is tested first, so a chosen but disabled segment gets faded ink on its faded fill,
    // not textOnFill.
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
