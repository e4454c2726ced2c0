/*
 * Shows the connection as a dot and a word, and under them either the error, the lines of the two
 * chains, or a line that says it is connecting. The constructor builds every line once; redraw
 * then only changes texts, colour and visibility. It runs once at the end of construction and
 * again on the model's error and status signals. stateOf works out the state from the model alone,
 * without a widget.
 */
#include "screens/chain_status.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

#include "components/accessible_widget.h"
#include "components/palette_tint.h"
#include "components/status_dot.h"
#include "components/symbol_image.h"
#include "components/text_style.h"
#include "components/wrapped_label.h"
#include "model/app_model.h"

namespace kesto {
namespace {

QLabel* line(const QFont& font, const DynamicColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Texts are shown literally, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    PaletteTint::apply(*label, QPalette::WindowText, colour);
    return label;
}

// The Litecoin line while its node syncs. The bridge's fraction is outside data: a figure that
// isn't a number, or doesn't fit one, leaves the percentage out.
QString syncingText(double progress) {
    // Cut, not rounded, so that 0.999 reads 99% and 100% waits for a progress of 1.
    const double percentage = std::trunc(progress * 100);
    // The bounds are -2^63 and 2^63. The upper one is itself too large for a qint64, hence >=, and
    // converting a double outside the range would be undefined.
    if (!std::isfinite(percentage) || percentage < -9223372036854775808.0 ||
        percentage >= 9223372036854775808.0) {
        return QStringLiteral("Litecoin node syncing");
    }
    return QStringLiteral("Litecoin node syncing, ") +
           QString::number(static_cast<qint64>(percentage)) + QStringLiteral("%");
}

QString heightText(qint64 height) {
    return QLocale().toString(height);
}

}  // namespace

// Members are initialised in the order the class declares them: stateRow_ has to stay declared
// before dot_, whose parent it is.
ChainStatus::ChainStatus(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      stateRow_(new QWidget(this)),
      dot_(new StatusDot(Palette::litecoinAccent, stateRow_)),
      errorRow_(new QWidget(this)) {
    const QFont caption = styledFont(TextStyle::caption, font());
    word_ = new LiveLabel(stateRow_);
    word_->setFont(caption);
    PaletteTint::apply(*word_, QPalette::WindowText, Palette::ink);
    errorSymbol_ = new SymbolImage(QStringLiteral("network-wireless-no-route-symbolic"),
                                   Palette::danger, errorRow_);
    errorSymbol_->setFont(caption);
    error_ = new WrappedLabel(errorRow_);
    error_->setFont(caption);
    PaletteTint::apply(*error_, QPalette::WindowText, Palette::danger);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    litecoin_ = line(caption, Palette::litecoinText, this);
    kesto_ = line(caption, Palette::kestoText, this);
    connecting_ = line(caption, Palette::secondaryInk, this);
    connecting_->setText(QStringLiteral("Connecting\u2026"));

    auto* stateLayout = new QHBoxLayout(stateRow_);
    stateLayout->setContentsMargins(0, 0, 0, 0);
    stateLayout->setSpacing(6);
    stateLayout->addWidget(dot_, 0, Qt::AlignVCenter);
    stateLayout->addWidget(word_, 1);

    auto* errorLayout = new QHBoxLayout(errorRow_);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(4);
    // At the top, so that the symbol stays beside the first line when the error wraps.
    errorLayout->addWidget(errorSymbol_, 0, Qt::AlignTop);
    errorLayout->addWidget(error_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(stateRow_);
    layout->addWidget(errorRow_);
    layout->addWidget(litecoin_);
    layout->addWidget(kesto_);
    layout->addWidget(connecting_);

    connect(&model_, &AppModel::connectionErrorChanged, this, &ChainStatus::redraw);
    connect(&model_, &AppModel::statusChanged, this, &ChainStatus::redraw);
    // The signals tell only of later changes, so the present state is drawn here.
    redraw();
}

ChainStatus::State ChainStatus::stateOf(const AppModel& model) {
    // The order decides: an error wins even if the model still holds a status from before it, and
    // a missing status counts as connecting only without an error.
    if (model.connectionError()) return {Palette::danger, QStringLiteral("Not connected")};
    const std::optional<BridgeStatus>& status = model.status();
    if (!status) return {Palette::litecoinAccent, QStringLiteral("Connecting")};
    if (status->litecoinSync && status->litecoinSync->syncing) {
        return {Palette::litecoinAccent, QStringLiteral("Syncing")};
    }
    // Also the answer for a status that carries no sync record at all.
    return {Palette::success, QStringLiteral("Synced")};
}

void ChainStatus::redraw() {
    const State state = stateOf(model_);
    dot_->setColour(state.colour);
    // A change of the state is said as it comes, wherever the focus is: the status turning to
    // "Not connected" is news even while another result is being read.
    if (word_->text().isEmpty()) {
        // The first word isn't a change, so it is set without being said.
        word_->setText(state.word);
    } else if (word_->text() != state.word) {
        word_->say(state.word);
    }
    // Set at every poll, the same word would be said again.
    setAccessibleNameKept(*stateRow_, state.word);

    const std::optional<QString>& error = model_.connectionError();
    const std::optional<BridgeStatus>& status = model_.status();
    errorRow_->setVisible(error.has_value());
    error_->setText(error.value_or(QString()));
    // With an error the heights stay hidden even if a status is held, so old figures don't stand
    // beside it.
    const bool heights = !error && status;
    litecoin_->setVisible(heights);
    kesto_->setVisible(heights);
    connecting_->setVisible(!error && !status);
    // Past this point `status` has a value, which the lines below rely on.
    if (!heights) return;
    // While the node syncs, the percentage stands in place of the block height.
    litecoin_->setText(status->litecoinSync && status->litecoinSync->syncing
                           ? syncingText(status->litecoinSync->progress)
                           : QStringLiteral("Litecoin block ") +
                                 heightText(status->litecoinHeight));
    kesto_->setText(QStringLiteral("KESTO block ") + heightText(status->kestoHeight));
}

}  // namespace kesto
