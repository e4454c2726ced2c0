#include "components/balance_amount.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "components/accessible_widget.h"
#include "components/palette.h"
#include "services/amount_unit.h"

namespace kesto {

namespace {

constexpr int partSpacing = 6;
// The number's size on the usual desktop scale, where body text is 13, and the least it is
// shrunk to where a tile is too narrow for it.
constexpr qreal numberSize = 30;
constexpr qreal leastNumberSize = 13;

}  // namespace

BalanceAmount::BalanceAmount(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Click to show amounts in ") + unitChoice(OfferedUnits::all));
    setAccessibleDescription(QStringLiteral("Changes the unit amounts are shown in"));
}

QFont BalanceAmount::numberFont(qreal size) const {
    QFont font = Palette::mono();
    const QFont body = this->font();
    if (body.pointSizeF() > 0) {
        font.setPointSizeF(body.pointSizeF() * size / 13);
    } else {
        font.setPixelSize(qMax(1, qRound(body.pixelSize() * size / 13)));
    }
    font.setBold(true);
    return font;
}

int BalanceAmount::widthAt(qreal size) const {
    int width = QFontMetrics(numberFont(size)).horizontalAdvance(number_);
    if (!unitWord_.isEmpty()) {
        width += partSpacing + QFontMetrics(font()).horizontalAdvance(unitWord_);
    }
    return width;
}

qreal BalanceAmount::fittedSize() const {
    // Shrunk by half points until the number and its unit fit the width it has: a balance is
    // never cut.
    qreal size = numberSize;
    while (size > leastNumberSize && widthAt(size) > width()) size -= 0.5;
    return size;
}

void BalanceAmount::setParts(const QString& number, const QString& unitWord) {
    if (number == number_ && unitWord == unitWord_) return;
    number_ = number;
    unitWord_ = unitWord;
    setText(unitWord.isEmpty() ? number : number + u' ' + unitWord);
    updateName();
    updateGeometry();
    update();
}

void BalanceAmount::setSubject(const QString& subject) {
    subject_ = subject;
    updateName();
}

void BalanceAmount::updateName() {
    setAccessibleNameKept(*this,
                          subject_.isEmpty() ? text() : subject_ + QStringLiteral(": ") + text());
}

QSize BalanceAmount::sizeHint() const {
    const QFontMetrics numberMetrics(numberFont(numberSize));
    const QFontMetrics wordMetrics(font());
    const int below = qMax(numberMetrics.descent(), wordMetrics.descent());
    return {widthAt(numberSize), numberMetrics.ascent() + below};
}

QSize BalanceAmount::minimumSizeHint() const {
    return {widthAt(leastNumberSize), sizeHint().height()};
}

void BalanceAmount::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont bigFont = numberFont(fittedSize());
    const QFontMetrics numberMetrics(bigFont);
    // On the baseline of the full-size number, so that a shrunk one sits where it would.
    const int baseline = QFontMetrics(numberFont(numberSize)).ascent();

    painter.setFont(bigFont);
    painter.setPen(Palette::ink.on(*this));
    painter.drawText(QPoint(0, baseline), number_);

    if (!unitWord_.isEmpty()) {
        painter.setFont(font());
        painter.setPen(Palette::secondaryInk.on(*this));
        painter.drawText(QPoint(numberMetrics.horizontalAdvance(number_) + partSpacing, baseline),
                         unitWord_);
    }

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

}  // namespace kesto
