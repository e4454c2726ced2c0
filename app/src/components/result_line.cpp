#include "components/result_line.h"

#include <QHBoxLayout>
#include <QLabel>

#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/symbol_image.h"
#include "components/wrapped_label.h"

namespace kesto {

ResultLine::ResultLine(QWidget* parent)
    : QWidget(parent),
      symbol_(new SymbolImage(QString(), Palette::danger, this)),
      message_(new WrappedLabel(this)) {
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    layout->addWidget(message_, 1);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setVisible(false);
}

void ResultLine::setResult(std::optional<ActionResult> result) {
    result_ = std::move(result);
    if (!result_) {
        message_->clear();
        setVisible(false);
        return;
    }
    const DynamicColor colour = result_->ok ? Palette::kestoText : Palette::danger;
    symbol_->setSymbol(result_->ok ? QStringLiteral("emblem-ok-symbolic")
                                   : QStringLiteral("dialog-warning-symbolic"),
                       colour);
    PaletteTint::apply(*message_, QPalette::WindowText, colour);
    message_->setText(result_->message);
    setVisible(true);
}

}  // namespace kesto
