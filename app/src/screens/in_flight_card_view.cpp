#include "screens/in_flight_card_view.h"

#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include "screens/confirmation_blocks.h"
#include "screens/palette.h"
#include "screens/text_style.h"

namespace kesto {
namespace {

constexpr int inset = 14;
constexpr int rowSpacing = 8;
constexpr int stepSpacing = 14;
constexpr int symbolSpacing = 4;
constexpr int accentWidth = 4;
constexpr qreal cornerRadius = 6;
constexpr qreal panelOpacity = 0.35;
constexpr int textFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

const InFlightCard::Steps* stepsOf(const InFlightCard& card) {
    return card.progress ? std::get_if<InFlightCard::Steps>(&*card.progress) : nullptr;
}

const InFlightCard::Blocks* blocksOf(const InFlightCard& card) {
    return card.progress ? std::get_if<InFlightCard::Blocks>(&*card.progress) : nullptr;
}

// A symbolic icon in one colour, `side` pixels high.
QPixmap tinted(const QString& name, const QColor& colour, int side, qreal ratio) {
    QPixmap glyph = QIcon::fromTheme(name).pixmap(QSize(side, side), ratio);
    if (glyph.isNull()) return glyph;
    QPainter tint(&glyph);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(glyph.rect(), colour);
    return glyph;
}

}  // namespace

InFlightCardView::InFlightCardView(InFlightCard card, QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCard(std::move(card));
}

void InFlightCardView::setCard(InFlightCard card) {
    card_ = std::move(card);
    setAccessibleName(card_.title);
    setAccessibleDescription(card_.quiet ? card_.detail + u' ' + *card_.quiet : card_.detail);
    if (const InFlightCard::Blocks* counts = blocksOf(card_)) {
        if (blocks_ == nullptr) {
            blocks_ = new ConfirmationBlocks(this);
            blocks_->show();
        }
        blocks_->setCounts(counts->have, counts->need);
    } else if (blocks_ != nullptr) {
        delete blocks_;
        blocks_ = nullptr;
    }
    forgetHeights();
    placeBlocks();
    update();
}

InFlightCardView::Fonts InFlightCardView::fonts() const {
    return {styledFont(TextStyle::headline, font()), styledFont(TextStyle::caption, font()),
            styledFont(TextStyle::callout, font())};
}

int InFlightCardView::textHeight(const QFont& font, const QString& text, int width) const {
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 1 << 20), textFlags, text).height();
}

int InFlightCardView::progressHeight() const {
    if (blocksOf(card_)) return ConfirmationBlocks::blockSide;
    if (stepsOf(card_)) return QFontMetrics(fonts().step).height();
    return 0;
}

int InFlightCardView::heightForWidth(int width) const {
    if (width == heightWidth_) return height_;
    const Fonts shown = fonts();
    const int textWidth = qMax(1, width - 2 * inset);
    int height = inset + textHeight(shown.title, card_.title, textWidth);
    if (card_.progress) height += rowSpacing + progressHeight();
    height += rowSpacing + textHeight(shown.detail, card_.detail, textWidth);
    if (card_.quiet) height += rowSpacing + textHeight(shown.detail, *card_.quiet, textWidth);
    height += inset;
    heightWidth_ = width;
    height_ = height;
    return height;
}

QSize InFlightCardView::sizeHint() const {
    constexpr int width = 480;
    return {width, heightForWidth(width)};
}

QSize InFlightCardView::minimumSizeHint() const {
    constexpr int width = 200;
    return {width, heightForWidth(width)};
}

void InFlightCardView::forgetHeights() {
    heightWidth_ = -1;
    updateGeometry();
}

void InFlightCardView::placeBlocks() {
    if (blocks_ == nullptr) return;
    const int textWidth = qMax(1, width() - 2 * inset);
    const int top = inset + textHeight(fonts().title, card_.title, textWidth) + rowSpacing;
    const QSize wanted = blocks_->sizeHint();
    blocks_->setGeometry(inset, top, qMin(wanted.width(), textWidth), wanted.height());
}

void InFlightCardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBlocks();
}

void InFlightCardView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        forgetHeights();
        placeBlocks();
    }
}

void InFlightCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(panel, Palette::litecoinBackground.withOpacity(panelOpacity).on(*this));
    painter.save();
    painter.setClipPath(panel);
    painter.fillRect(QRectF(0, 0, accentWidth, height()), card_.tint.on(*this));
    painter.restore();

    const Fonts shown = fonts();
    const int textWidth = qMax(1, width() - 2 * inset);
    const auto drawText = [&](const QFont& font, const QColor& colour, const QString& text,
                              int top) {
        const int height = textHeight(font, text, textWidth);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRect(inset, top, textWidth, height), textFlags, text);
        return top + height;
    };

    int top = drawText(shown.title, palette().color(QPalette::WindowText), card_.title, inset);
    if (card_.progress) {
        top += rowSpacing;
        if (const InFlightCard::Steps* steps = stepsOf(card_)) {
            const QFontMetrics metrics(shown.step);
            const int side = metrics.height();
            painter.setFont(shown.step);
            int left = inset;
            for (const InFlightCard::Step& step : *steps) {
                const QColor colour = (step.done ? Palette::ink : Palette::secondaryInk).on(*this);
                const QPixmap symbol = tinted(step.done ? QStringLiteral("object-select-symbolic")
                                                        : QStringLiteral("radio-symbolic"),
                                              colour, side, devicePixelRatioF());
                if (!symbol.isNull()) painter.drawPixmap(QPoint(left, top), symbol);
                left += side + symbolSpacing;
                painter.setPen(colour);
                painter.drawText(QRect(left, top, metrics.horizontalAdvance(step.label) + 1, side),
                                 Qt::AlignLeft | Qt::AlignVCenter, step.label);
                left += metrics.horizontalAdvance(step.label) + stepSpacing;
            }
        }
        top += progressHeight();
    }
    top = drawText(shown.detail, Palette::secondaryInk.on(*this), card_.detail, top + rowSpacing);
    if (card_.quiet)
        drawText(shown.detail, Palette::litecoinText.on(*this), *card_.quiet, top + rowSpacing);
}

}  // namespace kesto
