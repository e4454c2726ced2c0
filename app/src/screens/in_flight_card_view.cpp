/*
 * Paints one transfer as a card: title, progress, detail and an optional note, with the
 * confirmation blocks as its one child widget. setCard brings in new data, renews the accessible
 * texts, the child and the wrapped texts, and then asks for layout and repainting. heightForWidth,
 * minimumSizeHint, placeBlocks and paintEvent add up the same insets and spacings, so a change to
 * one must be made in the others. Wrapped texts are kept by width in the card and shared among
 * cards through a table of weak pointers.
 */
#include "screens/in_flight_card_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QStyleOptionFocusRect>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "components/accessible_widget.h"
#include "components/confirmation_blocks.h"
#include "components/live_label.h"
#include "components/palette.h"
#include "components/text_style.h"
#include "components/tinted_glyph.h"
#include "components/view_style.h"

namespace kesto {
namespace {

constexpr int inset = 14;
constexpr int rowSpacing = 8;
constexpr int stepSpacing = 14;
constexpr int symbolSpacing = 4;
constexpr int accentWidth = 4;
constexpr qreal cornerRadius = 6;
constexpr qreal panelOpacity = 0.35;
// Widths a card keeps its texts wrapped at; the layout asks about a few before it settles.
constexpr qsizetype keptWidths = 4;
// Entries of the shared layouts past which those no card holds any more are dropped.
constexpr qsizetype sharedLayoutsKept = 512;

// Null both for a card without progress and for one whose progress is blocks.
const InFlightCard::Steps* stepsOf(const InFlightCard& card) {
    return card.progress ? std::get_if<InFlightCard::Steps>(&*card.progress) : nullptr;
}

const InFlightCard::Blocks* blocksOf(const InFlightCard& card) {
    return card.progress ? std::get_if<InFlightCard::Blocks>(&*card.progress) : nullptr;
}

// `text` wrapped at `width`. The cards of a wallet share most of their texts (the notes on
// late blocks, the details of payments and withdrawals), so each text is laid out once for all
// of them while any card holds it.
struct LayoutKey {
    QString text;
    QString font;
    int width = 0;

    bool operator==(const LayoutKey&) const = default;
};

// QHash finds this through the key's namespace. Keys that compare equal must hash alike, so it may
// use only fields that operator== compares.
size_t qHash(const LayoutKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.font, key.width);
}

// The table holds weak pointers, so a layout lives only while a caller keeps the returned pointer.
// Nothing locks the table: calls have to come from one thread.
std::shared_ptr<QTextLayout> sharedLayout(const QString& text, const QFont& font, int width) {
    static QHash<LayoutKey, std::weak_ptr<QTextLayout>> laidOut;
    const LayoutKey key{text, font.key(), width};
    // An unknown key yields an empty weak pointer, so this one test covers both a missing and an
    // expired layout.
    if (std::shared_ptr<QTextLayout> held = laidOut.value(key).lock()) return held;

    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option(Qt::AlignLeft);
    // A word longer than the line, such as a txid, is broken inside rather than run past the card.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    // Without this, QTextLayout drops most of its layout data at endLayout and has to work it out
    // again to draw.
    layout->setCacheEnabled(true);
    qreal top = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, top));
        top += line.height();
    }
    layout->endLayout();

    // Only expired entries go, so the table can grow past the limit while cards hold that many
    // layouts.
    if (laidOut.size() >= sharedLayoutsKept) {
        laidOut.removeIf([](const auto& entry) { return entry.value().expired(); });
    }
    laidOut.insert(key, layout);
    return layout;
}

// A notification to assistive technology, named by its title and described by its status, that
// a screen reader says as it comes into view.
QAccessibleInterface* accessibleCard(const QString& className, QObject* object) {
    // Qt asks the factory about objects of other classes too; null leaves them to the next one.
    if (className != QLatin1StringView(InFlightCardView::staticMetaObject.className())) {
        return nullptr;
    }
    auto* card = qobject_cast<InFlightCardView*>(object);
    return card == nullptr ? nullptr : new QAccessibleWidget(card, QAccessible::Notification);
}

}  // namespace

QString InFlightCardView::statusText(const InFlightCard& card) {
    QStringList parts;
    if (const InFlightCard::Blocks* counts = blocksOf(card)) {
        // Capped like the deposit list's count: 7 seen of 6 needed is "6 of 6 confirmations".
        const QString count = QString::number(std::min(counts->have, counts->need)) +
                              QStringLiteral(" of ") + QString::number(counts->need) +
                              QStringLiteral(" confirmations");
        // A deposit's detail starts with its count already: said once.
        if (!card.detail.startsWith(count)) parts << count;
    } else if (const InFlightCard::Steps* steps = stepsOf(card)) {
        QStringList said;
        for (const InFlightCard::Step& step : *steps) {
            // Two steps A and B, the first one done, read "A, done; B, to come".
            said << step.label +
                        (step.done ? QStringLiteral(", done") : QStringLiteral(", to come"));
        }
        parts << said.join(QStringLiteral("; "));
    }
    if (!card.detail.isEmpty()) parts << card.detail;
    if (card.quiet) parts << *card.quiet;
    return parts.join(QStringLiteral(". "));
}

InFlightCardView::InFlightCardView(InFlightCard card, QWidget* parent) : QWidget(parent) {
    // A static initialiser runs once, so the factory is installed with the first card and not
    // again for later ones. The comma gives the flag its value.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleCard), true);
    Q_UNUSED(factoryInstalled);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout would not ask for heightForWidth, and wrapped texts would get the
    // height of the size hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Tab stops at each card, so that a screen reader reads it where it stands.
    setFocusPolicy(Qt::TabFocus);
    setCard(std::move(card));
}

void InFlightCardView::setCard(InFlightCard card) {
    // Compared before card_ is replaced. The constructor's card is never news, as the widget isn't
    // visible yet.
    const bool news = isVisible() && !(card == card_);
    card_ = std::move(card);
    // Each change reaches a screen reader as a change of the name or the description, which it
    // says of the card it is on. Any other card is shown anew, which it says wherever the
    // focus is.
    setAccessibleNameKept(*this, card_.title);
    setAccessibleDescriptionKept(*this, statusText(card_));
    if (const InFlightCard::Blocks* counts = blocksOf(card_)) {
        if (blocks_ == nullptr) {
            blocks_ = new ConfirmationBlocks(this);
            // A child added to a parent already on screen stays hidden until it is shown.
            blocks_->show();
        }
        blocks_->setCounts(counts->have, counts->need);
    } else if (blocks_ != nullptr) {
        retire(blocks_);
        // Cleared, so that placeBlocks skips the retired child and a later count makes a new one.
        blocks_ = nullptr;
    }
    title_.setText(card_.title);
    detail_.setText(card_.detail);
    quiet_.setText(card_.quiet.value_or(QString()));
    updateGeometry();
    // A card not yet shown is placed when it gets its size.
    if (isVisible()) placeBlocks();
    update();
    if (news && !hasFocus()) announceAnew(*this);
}

void InFlightCardView::WrappedText::setText(const QString& newText) {
    // The same text keeps its layouts, so an update that changes only the counts wraps nothing
    // again.
    if (newText == text) return;
    text = newText;
    byWidth.clear();
}

// The font isn't part of the key: each text must be asked for with one font until forgetLayouts
// clears the widths. The returned reference holds only until the widths are next cleared, which a
// call with a new width can do.
const QTextLayout& InFlightCardView::WrappedText::at(const QFont& font, int width) const {
    if (const auto found = byWidth.constFind(width); found != byWidth.cend()) return **found;
    // All kept widths go at once. A layout that another card still holds is found again in the
    // shared table.
    if (byWidth.size() >= keptWidths) byWidth.clear();
    return **byWidth.insert(width, sharedLayout(text, font, width));
}

int InFlightCardView::WrappedText::height(const QFont& font, int width) const {
    // Rounded up, so that a fraction of a pixel isn't cut off the last line.
    return static_cast<int>(std::ceil(at(font, width).boundingRect().height()));
}

InFlightCardView::Fonts InFlightCardView::fonts() const {
    return {styledFont(TextStyle::headline, font()), styledFont(TextStyle::caption, font()),
            styledFont(TextStyle::callout, font())};
}

int InFlightCardView::progressHeight() const {
    if (blocksOf(card_)) return ConfirmationBlocks::blockSide;
    if (stepsOf(card_)) return QFontMetrics(fonts().step).height();
    return 0;
}

// At a width of 480 the texts get 452. With a title 20 high, a detail 16 high and nothing else,
// the height is 14 + 20 + 8 + 16 + 14 = 72. The detail's row is counted even when its text is
// empty.
int InFlightCardView::heightForWidth(int width) const {
    const Fonts shown = fonts();
    const int textWidth = qMax(1, width - 2 * inset);
    int height = inset + title_.height(shown.title, textWidth);
    if (card_.progress) height += rowSpacing + progressHeight();
    height += rowSpacing + detail_.height(shown.detail, textWidth);
    if (card_.quiet) height += rowSpacing + quiet_.height(shown.detail, textWidth);
    return height + inset;
}

// The layout takes the height from heightForWidth; this one only has to be cheap.
QSize InFlightCardView::sizeHint() const {
    return {480, minimumSizeHint().height()};
}

// One line of each text: the layout takes the real height from heightForWidth.
QSize InFlightCardView::minimumSizeHint() const {
    const Fonts shown = fonts();
    const int detailLine = QFontMetrics(shown.detail).height();
    int height = 2 * inset + QFontMetrics(shown.title).height() + rowSpacing + detailLine;
    if (card_.progress) height += rowSpacing + progressHeight();
    if (card_.quiet) height += rowSpacing + detailLine;
    return {200, height};
}

// Needed on a change of font, because the kept layouts are found by width alone and would still be
// in the old one.
void InFlightCardView::forgetLayouts() {
    for (WrappedText* text : {&title_, &detail_, &quiet_}) text->byWidth.clear();
    updateGeometry();
}

void InFlightCardView::placeBlocks() {
    if (blocks_ == nullptr) return;
    const int textWidth = qMax(1, width() - 2 * inset);
    // The same place paintEvent leaves free for the progress, right under the title.
    const int top = inset + title_.height(fonts().title, textWidth) + rowSpacing;
    const QSize wanted = blocks_->sizeHint();
    // Blocks wider than the text are narrowed to it, so they keep within the inset.
    blocks_->setGeometry(inset, top, qMin(wanted.width(), textWidth), wanted.height());
}

void InFlightCardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBlocks();
}

void InFlightCardView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Before placeBlocks, which measures the title and would otherwise find its old layout.
        forgetLayouts();
        placeBlocks();
    }
}

void InFlightCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(panel, Palette::litecoinBackground.withOpacity(panelOpacity).on(*this));
    // The clip makes the accent bar follow the rounded corners; restoring ends it before the texts
    // are drawn.
    painter.save();
    painter.setClipPath(panel);
    painter.fillRect(QRectF(0, 0, accentWidth, height()), card_.tint.on(*this));
    painter.restore();

    const Fonts shown = fonts();
    const int textWidth = qMax(1, width() - 2 * inset);
    // Returns the bottom of the text it drew, from which the next part is placed.
    const auto drawText = [&](const WrappedText& text, const QFont& font, const QColor& colour,
                              int top) {
        painter.setPen(colour);
        text.at(font, textWidth).draw(&painter, QPointF(inset, top));
        return top + text.height(font, textWidth);
    };

    int top = drawText(title_, shown.title, palette().color(QPalette::WindowText), inset);
    if (card_.progress) {
        top += rowSpacing;
        if (const InFlightCard::Steps* steps = stepsOf(card_)) {
            const QFontMetrics metrics(shown.step);
            const int side = metrics.height();
            painter.setFont(shown.step);
            // The steps stand in one row that doesn't wrap. With symbols 16 wide and a first label
            // of 40, the symbol is at 14, the label at 34 and the next step at 34 + 40 + 14 = 88.
            int left = inset;
            for (const InFlightCard::Step& step : *steps) {
                const QColor colour = (step.done ? Palette::ink : Palette::secondaryInk).on(*this);
                const QPixmap symbol =
                    tintedGlyph(step.done ? QStringLiteral("object-select-symbolic")
                                          : QStringLiteral("radio-symbolic"),
                                colour, side, devicePixelRatioF());
                // A missing icon leaves its space empty, so the labels stay where they are.
                if (!symbol.isNull()) painter.drawPixmap(QPoint(left, top), symbol);
                left += side + symbolSpacing;
                painter.setPen(colour);
                painter.drawText(QRect(left, top, metrics.horizontalAdvance(step.label) + 1, side),
                                 Qt::AlignLeft | Qt::AlignVCenter, step.label);
                left += metrics.horizontalAdvance(step.label) + stepSpacing;
            }
        }
        // For blocks this only leaves room: the child widget paints itself there.
        top += progressHeight();
    }
    top = drawText(detail_, shown.detail, Palette::secondaryInk.on(*this), top + rowSpacing);
    if (card_.quiet) {
        drawText(quiet_, shown.detail, Palette::litecoinText.on(*this), top + rowSpacing);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

}  // namespace kesto
