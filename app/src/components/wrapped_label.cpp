/*
 * Leaves wrapping to QLabel while every word fits, and lays the text out itself once a word is
 * wider than the text area. Measuring and painting make the same test and share layOut(), so the
 * height a layout reserves is the height the painted lines take; change both together.
 */
#include "components/wrapped_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace kesto {
namespace {

// Enough for a short word: below this a line is too narrow to read.
constexpr int leastCharacters = 8;

}  // namespace

WrappedLabel::WrappedLabel(QWidget* parent) : WordWrapLabel(parent) {
    // layOut() draws text() literally, so QLabel mustn't detect markup and render it differently.
    setTextFormat(Qt::PlainText);
}

QSize WrappedLabel::minimumSizeHint() const {
    const QSize label = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    const int least = fontMetrics().averageCharWidth() * leastCharacters + margins.left() +
                      margins.right() + 2 * margin();
    // With characters averaging 7 and no margins, least is 56: a label whose longest word needs
    // 200 may shrink to 56, while one needing 40 keeps 40.
    return {std::min(label.width(), least), label.height()};
}

int WrappedLabel::measureHeightForWidth(int width) const {
    const int textWidth = textWidthWithin(width);
    if (!hasWordWiderThan(textWidth)) return WordWrapLabel::measureHeightForWidth(width);
    QTextLayout layout;
    const QMargins margins = contentsMargins();
    // Rounded up, since a height of 41.2 cut to 41 would clip the last line.
    return static_cast<int>(std::ceil(layOut(layout, textWidth))) + margins.top() +
           margins.bottom() + 2 * margin();
}

void WrappedLabel::paintEvent(QPaintEvent* event) {
    // contentsRect() already excludes the contents margins, so only margin() comes off; this
    // matches textWidthWithin().
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (!hasWordWiderThan(room.width())) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QTextLayout layout;
    layOut(layout, room.width());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    layout.draw(&painter, room.topLeft());
}

int WrappedLabel::textWidthWithin(int width) const {
    const QMargins margins = contentsMargins();
    // A label narrower than its margins still gives a positive line width.
    return std::max(1, width - margins.left() - margins.right() - 2 * margin());
}

bool WrappedLabel::hasWordWiderThan(int textWidth) const {
    const QFontMetricsF metrics(font());
    const QStringList words = text().simplified().split(u' ', Qt::SkipEmptyParts);
    return std::any_of(words.begin(), words.end(), [&](const QString& word) {
        return metrics.horizontalAdvance(word) > textWidth;
    });
}

qreal WrappedLabel::layOut(QTextLayout& layout, int textWidth) const {
    layout.setText(text());
    layout.setFont(font());
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font()).leading();
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        // Leading goes between lines only: two lines of 14 with leading 1 make 29.
        if (height > 0) height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

}  // namespace kesto
