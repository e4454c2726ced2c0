/*
 * Paints a large number and a smaller unit word on one baseline as a clickable button. setParts
 * stores the two texts, and sizeHint and paintEvent both measure them with numberFont and
 * partSpacing. The size policy is fixed, so the hint has to match what is painted: a change to the
 * fonts or the gap must reach both.
 */
#include "screens/balance_amount.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "screens/palette.h"

namespace kesto {

namespace {

constexpr int partSpacing = 6;

}  // namespace

BalanceAmount::BalanceAmount(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Click to show amounts in LTC, litoshis or USD"));
    setAccessibleDescription(QStringLiteral("Changes the unit amounts are shown in"));
}

QFont BalanceAmount::numberFont() const {
    // 30 on the usual desktop scale, where body text is 13.
    QFont font = Palette::mono();
    const QFont body = this->font();
    // A font has either a point size or a pixel size, and the unset one reads -1, so the one in
    // use is scaled.
    if (body.pointSizeF() > 0) {
        font.setPointSizeF(body.pointSizeF() * 30 / 13);
    } else {
        // Whole-number arithmetic: 16 pixels become 480 / 13, cut to 36.
        font.setPixelSize(body.pixelSize() * 30 / 13);
    }
    font.setBold(true);
    return font;
}

void BalanceAmount::setParts(const QString& number, const QString& unitWord) {
    if (number == number_ && unitWord == unitWord_) return;
    number_ = number;
    unitWord_ = unitWord;
    // This text isn't painted; it joins the parts for the accessible name, "0.5" and "LTC" as "0.5
    // LTC".
    setText(unitWord.isEmpty() ? number : number + u' ' + unitWord);
    setAccessibleName(text());
    updateGeometry();
    update();
}

QSize BalanceAmount::sizeHint() const {
    const QFontMetrics numberMetrics(numberFont());
    const QFontMetrics wordMetrics(font());
    int width = numberMetrics.horizontalAdvance(number_);
    if (!unitWord_.isEmpty()) width += partSpacing + wordMetrics.horizontalAdvance(unitWord_);
    // On a shared baseline the height below it is that of the deeper descent.
    const int below = qMax(numberMetrics.descent(), wordMetrics.descent());
    return {width, numberMetrics.ascent() + below};
}

void BalanceAmount::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont bigFont = numberFont();
    const QFontMetrics numberMetrics(bigFont);
    const int baseline = numberMetrics.ascent();

    painter.setFont(bigFont);
    painter.setPen(Palette::ink.on(*this));
    painter.drawText(QPoint(0, baseline), number_);

    if (!unitWord_.isEmpty()) {
        painter.setFont(font());
        painter.setPen(Palette::secondaryInk.on(*this));
        painter.drawText(QPoint(numberMetrics.horizontalAdvance(number_) + partSpacing, baseline),
                         unitWord_);
    }

    // The base class's painting is replaced whole, so the focus frame has to be drawn here.
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

}  // namespace kesto
