/*
 * Shows one network's balance as three rows laid over a tinted, rounded background that the tile
 * paints itself. The balance, the unit and the note arrive separately, so the tile keeps the
 * amount and the display settings and rebuilds the amount row from both whenever either changes. A
 * click changes nothing here: it goes out as a signal carrying the next unit, and the row changes
 * once new settings come back through setAmountDisplay.
 */
#include "components/balance_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "components/balance_amount.h"
#include "components/litecoin_coin_view.h"
#include "components/network_colours.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"
#include "components/word_wrap_label.h"

namespace kesto {

namespace {

constexpr qreal tileCornerRadius = 6;
constexpr qreal accentWidth = 5;
constexpr int coinSide = 18;

QString standardCaption(Network network) {
    switch (network) {
        case Network::litecoin:
            return QStringLiteral("A block about every 2.5 minutes");
        case Network::kesto:
            return QStringLiteral("Final in seconds");
    }
    // Reached just for a value outside the listed networks; the caption is then empty.
    return {};
}

}  // namespace

// The labels and the amount row are children of the tile, which deletes them. The order of the
// body matters: the note and the amount are filled in through the same methods used later, and
// these need the three child widgets to exist.
BalanceTile::BalanceTile(AmountDisplay amounts, Network network, std::optional<Litoshis> amount,
                         std::optional<QString> note, QWidget* parent)
    : QWidget(parent),
      amounts_(std::move(amounts)),
      network_(network),
      shownAmount_(amount),
      header_(new QLabel(QStringLiteral("On ") + displayName(network), this)),
      amount_(new BalanceAmount(this)),
      caption_(new WordWrapLabel(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    header_->setFont(styledFont(TextStyle::headline, font()));
    PaletteTint::apply(*header_, QPalette::WindowText, networkColours(network).text);
    caption_->setFont(styledFont(TextStyle::callout, font()));
    // Plain text, so that a note holding angle brackets shows as written rather than as markup.
    caption_->setTextFormat(Qt::PlainText);
    PaletteTint::apply(*caption_, QPalette::WindowText, Palette::secondaryInk);
    setNote(std::move(note));
    amount_->setSubject(displayName(network) + QStringLiteral(" balance"));

    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(6);
    if (network == Network::litecoin) {
        headerRow->addWidget(new LitecoinCoinView(coinSide, this), 0, Qt::AlignVCenter);
    }
    // As tall as the coin on either network, so that the rows of two tiles side by side line up.
    header_->setMinimumHeight(coinSide);
    headerRow->addWidget(header_, 0, Qt::AlignVCenter);
    headerRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(4);
    layout->addLayout(headerRow);
    layout->addWidget(amount_, 0, Qt::AlignLeft);
    layout->addWidget(caption_);
    // A tile made taller by its neighbour's longer caption keeps its rows at the top.
    layout->addStretch(1);

    // The lambda reads amounts_ at the moment of the click, so the unit sent follows the latest
    // display settings, not those the tile was built with.
    connect(amount_, &BalanceAmount::clicked, this,
            [this] { emit unitChosen(amounts_.nextUnit()); });
    showAmount();
}

void BalanceTile::setAmount(std::optional<Litoshis> amount) {
    shownAmount_ = amount;
    showAmount();
}

void BalanceTile::setAmountDisplay(AmountDisplay amounts) {
    amounts_ = std::move(amounts);
    showAmount();
}

// An absent note brings the network's own caption back. A note that is present but empty is kept,
// and leaves the caption blank.
void BalanceTile::setNote(std::optional<QString> note) {
    caption_->setText(note.value_or(standardCaption(network_)));
}

void BalanceTile::showAmount() {
    const AmountUnit unit = amounts_.effectiveUnit();
    // No amount yet is not zero: it shows an ellipsis beside the unit, while a loaded zero goes
    // through parts like other amounts.
    if (!shownAmount_) {
        amount_->setParts(QStringLiteral("…"), displayName(unit));
        return;
    }
    const AmountParts parts = amounts_.parts(shownAmount_->count());
    amount_->setParts(parts.number, parts.unitWord);
}

void BalanceTile::paintEvent(QPaintEvent*) {
    // The dollar price ages between one amount display and the next; the amount follows the
    // clock at the moment it is drawn.
    showAmount();

    const NetworkColours& colours = networkColours(network_);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), tileCornerRadius, tileCornerRadius);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(tile, colours.background.on(*this));
    // The clip rounds the accent strip: 5 wide against a corner radius of 6, its square corners
    // would otherwise stick out of the tile.
    painter.setClipPath(tile);
    painter.fillRect(QRectF(0, 0, accentWidth, height()), colours.accent.on(*this));
}

}  // namespace kesto
