/*
 * Turns each status change of the model into the banner's text and visibility, and paints the
 * danger colour behind the text.
 */
#include "shell/paused_banner.h"

#include <QPainter>

#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"
#include "model/app_model.h"
#include "shell/shell_messages.h"

namespace kesto {

PausedBanner::PausedBanner(AppModel& model, QWidget* parent)
    : WordWrapLabel(parent), model_(model) {
    QFont font = styledFont(TextStyle::callout, this->font());
    font.setWeight(QFont::DemiBold);
    setFont(font);
    // The bridge's reason is shown as it is, markup included.
    setTextFormat(Qt::PlainText);
    setMargin(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    PaletteTint::apply(*this, QPalette::WindowText, Palette::textOnFill);
    connect(&model_, &AppModel::statusChanged, this, &PausedBanner::showStatus);
    // The signal tells only of later changes.
    showStatus();
}

void PausedBanner::paintEvent(QPaintEvent* event) {
    // Painted rather than set as the window colour, which the appearance is read from.
    QPainter(this).fillRect(rect(), Palette::danger.on(*this));
    // The painter above is a temporary, already ended here, so QLabel can open its own on the
    // widget.
    QLabel::paintEvent(event);
}

void PausedBanner::showStatus() {
    const std::optional<BridgeStatus>& status = model_.status();
    // A missing status counts as not paused.
    if (!status || !status->paused) {
        setVisible(false);
        clear();
        return;
    }
    setText(shell_message::bridgePaused(status->paused->reason));
    setVisible(true);
}

}  // namespace kesto
