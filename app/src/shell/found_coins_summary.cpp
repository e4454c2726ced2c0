/*
 * Builds the result panel of a wallet scan once, in the constructor, and afterwards changes only
 * its texts. The constructor works out counts and totals from the scan's lists and decides which
 * labels exist; labels whose text depends on the model start out empty. `redraw` then fills them,
 * once at the end of construction and again whenever the model signals a change of unit, price or
 * address. The two must agree on their conditions: a label pointer stays null when its part wasn't
 * built, and `redraw` tests the same conditions before using it.
 */
#include "shell/found_coins_summary.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "components/live_label.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/symbol_image.h"
#include "components/text_style.h"
#include "components/word_wrap_label.h"
#include "model/app_model.h"
#include "shell/shell_messages.h"

namespace kesto {
namespace {

// The rounded panel of the table, in the Litecoin background colour of the appearance.
class KindTable : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // The colour is looked up for this widget at each paint and not stored, so a repaint is enough
    // to pick up another appearance.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath panel;
        panel.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(panel, Palette::litecoinBackground.on(*this));
    }
};

// A QLabel, or a WordWrapLabel for text that wraps.
template <typename Label = QLabel>
QLabel* label(const QString& text, QWidget* parent, const char* name) {
    // Plain text is set because QLabel otherwise guesses the format, and a text that looks like
    // markup would be rendered as rich text. An unknown kind reaches the table as its own raw
    // text, for example.
    auto* shown = new Label(text, parent);
    shown->setTextFormat(Qt::PlainText);
    shown->setObjectName(QString::fromLatin1(name));
    return shown;
}

// Hands back the label it was given, so that it can wrap a `label` call inside `addWidget`.
QLabel* secondary(QLabel* shown) {
    PaletteTint::apply(*shown, QPalette::WindowText, Palette::secondaryInk);
    return shown;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // A plain frame draws its line in the WindowText colour, so that is the role to tint.
    PaletteTint::apply(*line, QPalette::WindowText, Palette::secondaryInk.withOpacity(0.35));
    return line;
}

}  // namespace

// The match is exact and case-sensitive: "p2tr" gets its label, while "P2TR" would come back
// unchanged.
QString kindLabel(const QString& kind) {
    if (kind == u"p2pkh") return QStringLiteral("Legacy (L…)");
    if (kind == u"p2shP2wpkh") return QStringLiteral("Nested SegWit (M…)");
    if (kind == u"p2wpkh") return QStringLiteral("Native SegWit (ltc1q…)");
    if (kind == u"p2tr") return QStringLiteral("Taproot (ltc1p…)");
    return kind;
}

// Zero takes the plural, "0 coins". The digits aren't grouped: 1200 gives "1200 coins".
QString coinCountText(qsizetype count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" coin") : QStringLiteral(" coins"));
}

// Only figures taken from `found` and `immature` are kept, and `session` is read during
// construction alone, so none of the three has to outlive this call. The model is held by
// reference and must outlive the widget.
FoundCoinsSummary::FoundCoinsSummary(AppModel& model, const std::vector<FoundCoin>& found,
                                     const std::vector<ImmatureCoin>& immature,
                                     const WalletDatSession& session, QWidget* parent)
    : QWidget(parent),
      model_(model),
      count_(std::ssize(found)),
      total_(foundTotal(found)),
      totals_(kindTotals(found)),
      immatureTotal_(immatureTotal(immature)),
      immatureBlocks_(longestWait(immature)) {
    const QLocale locale;
    const QString addressCount = locale.toString(static_cast<qint64>(session.addresses.size()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    if (count_ > 0) {
        // The outcome of the scan is said as it shows, wherever the focus is.
        headline_ = new LiveLabel(this);
        headline_->setObjectName(QStringLiteral("headline"));
        headline_->setFont(styledFont(TextStyle::headline, font()));
        layout->addWidget(headline_);
    }
    // Tested apart from `count_`: a scan that found only immature coins shows this sentence with
    // neither the table nor the "nothing found" line.
    if (!immature.empty()) {
        immature_ = label<WordWrapLabel>(QString(), this, "immature");
        immature_->setFont(styledFont(TextStyle::callout, font()));
        layout->addWidget(immature_);
    }
    if (count_ > 0) {
        auto* table = new KindTable(this);
        table->setObjectName(QStringLiteral("kindTable"));
        auto* rows = new QVBoxLayout(table);
        rows->setContentsMargins(14, 0, 14, 0);
        rows->setSpacing(0);
        for (const KindTotal& total : totals_) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 6, 0, 6);
            row->setSpacing(8);
            row->addWidget(label(kindLabel(total.kind), table, "kindLabel"));
            row->addWidget(secondary(label(coinCountText(total.count), table, "kindCount")));
            row->addStretch(1);
            QLabel* amount = label(QString(), table, "kindTotal");
            QFont figures = Palette::mono();
            // `pointSizeF` is -1 for a font sized in pixels, and Qt rejects a point size that
            // isn't positive, so 10 stands in then.
            figures.setPointSizeF(font().pointSizeF() > 0 ? font().pointSizeF() : 10);
            amount->setFont(figures);
            row->addWidget(amount);
            // One label is pushed for each entry of `totals_`, in the same order; `redraw` pairs
            // the two by index.
            rowTotals_.push_back(amount);
            rows->addLayout(row);
            // Each row is followed by a line, the last one too: three kinds give three lines, the
            // third setting the table off from its lower edge.
            rows->addWidget(divider(table));
        }
        layout->addWidget(table);

        next_ = secondary(label<WordWrapLabel>(QString(), this, "next"));
        next_->setFont(styledFont(TextStyle::callout, font()));
        layout->addWidget(next_);
    } else if (immature.empty()) {
        // Reached only when both lists are empty. With no found coin but one immature coin, the
        // sentence built above is the outcome instead.
        auto* nothing = new QHBoxLayout;
        nothing->setSpacing(6);
        nothing->addWidget(
            new SymbolImage(QStringLiteral("edit-find-symbolic"), Palette::ink, this), 0,
            Qt::AlignTop);
        auto* text = new LiveLabel(this);
        text->setObjectName(QStringLiteral("nothingFound"));
        text->setText(shell_message::noCoinsFound(addressCount));
        nothing->addWidget(text, 1);
        layout->addLayout(nothing);
    }

    // From here on the notes are independent of what was found; this one needs at least one script
    // in the file.
    if (session.scriptCount > 0) {
        QLabel* scripts = secondary(
            label<WordWrapLabel>(shell_message::scriptsLeftOut(
                                     session.scriptCount, locale.toString(session.scriptCount)),
                                 this, "scriptsLeftOut"));
        scripts->setFont(styledFont(TextStyle::callout, font()));
        layout->addWidget(scripts);
    }
    QLabel* unconfirmed = secondary(
        label<WordWrapLabel>(shell_message::unconfirmedLeftOut(), this, "unconfirmedLeftOut"));
    unconfirmed->setFont(styledFont(TextStyle::callout, font()));
    layout->addWidget(unconfirmed);

    QLabel* searched = secondary(label<WordWrapLabel>(
        shell_message::searched(addressCount, session.format, session.encrypted), this,
        "searched"));
    searched->setFont(styledFont(TextStyle::caption, font()));
    layout->addWidget(searched);

    // A braced list in a range-for needs elements of one type, so a signal with a different
    // signature can't join it and needs its own `connect`. The address matters for the `next_`
    // sentence, which includes it.
    for (auto changed : {&AppModel::unitChanged, &AppModel::priceChanged,
                         &AppModel::usdReadyChanged, &AppModel::addressChanged}) {
        connect(&model_, changed, this, &FoundCoinsSummary::redraw);
    }
    // The signals tell only of later changes, so without this call the headline, amounts and
    // `next_` would stay blank until the first one.
    redraw();
}

void FoundCoinsSummary::redraw() {
    // Comes before the return below, since immature coins can be there when `count_` is 0.
    if (immature_) {
        immature_->setText(shell_message::immatureLeftOut(
            model_.amountDisplay().format(immatureTotal_), immatureBlocks_));
    }
    // With no found coins `headline_` and `next_` are null, so nothing past this point may run.
    if (count_ == 0) return;
    headline_->setText(
        shell_message::foundCoins(coinCountText(count_), model_.amountDisplay().format(total_)));
    // Safe to index because `totals_` isn't changed after construction: with two kinds,
    // `totals_[1]` goes to the second row's label.
    for (std::size_t i = 0; i < totals_.size(); ++i) {
        rowTotals_[i]->setText(model_.amountDisplay().format(totals_[i].total));
    }
    next_->setText(shell_message::nextReview(model_.address().value_or(QString())));
}

}  // namespace kesto
