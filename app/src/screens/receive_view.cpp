#include "screens/receive_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "components/address_text.h"
#include "components/copy_button.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/qr_code_view.h"
#include "components/text_style.h"
#include "components/word_wrap_label.h"
#include "model/app_model.h"
#include "screens/qr_code_card.h"

namespace kesto {
namespace {

constexpr int hintWidth = 360;

// Monospaced, at the size of a third-level title (fifteen thirteenths of the body text).
QFont addressFont(const QFont& body) {
    QFont font = Palette::mono();
    if (body.pointSizeF() > 0) {
        font.setPointSizeF(body.pointSizeF() * 15 / 13);
    } else {
        font.setPixelSize(qMax(1, qRound(body.pixelSize() * 15.0 / 13)));
    }
    return font;
}

}  // namespace

ReceiveView::ReceiveView(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      card_(new QRCodeCard(QString(), this)),
      address_(new AddressText(QString(), this)),
      copy_(new CopyButton(QString(), CopyButton::Content::plain, this)) {
    auto* introduction = new WordWrapLabel(
        QStringLiteral("Anyone can send you LTC on Litecoin or on KESTO at this address."), this);

    // Broken into equal lines where the window is too narrow for it, never cut.
    address_->setFont(addressFont(font()));
    PaletteTint::apply(*address_, QPalette::Text, Palette::ink);
    copy_->setAutoDefault(false);

    auto* hint = new WordWrapLabel(
        QStringLiteral("From an exchange or another wallet, choose the Litecoin network (not "
                       "MWEB). To get LTC onto KESTO, receive it on Litecoin and use Move to "
                       "KESTO."),
        this);
    hint->setFont(styledFont(TextStyle::callout, font()));
    hint->setMaximumWidth(designWidth(hintWidth, font()));
    PaletteTint::apply(*hint, QPalette::WindowText, Palette::secondaryInk);

    // The hint's own row, so that its width limit holds the hint alone and not the address
    // above it.
    auto* hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->addWidget(hint, 1);
    hintRow->addStretch(0);
    auto* details = new QVBoxLayout;
    details->setSpacing(8);
    details->addWidget(address_);
    details->addWidget(copy_, 0, Qt::AlignLeft);
    details->addLayout(hintRow);
    details->addStretch(1);

    auto* codeColumn = new QVBoxLayout;
    codeColumn->addWidget(card_);
    codeColumn->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    row->addLayout(codeColumn);
    row->addLayout(details);
    row->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(introduction);
    layout->addLayout(row);
    layout->addStretch(1);

    connect(&model_, &AppModel::addressChanged, this, &ReceiveView::redraw);
    redraw();
}

void ReceiveView::redraw() {
    const QString address = model_.address().value_or(QString());
    card_->code()->setText(address);
    address_->setAddress(address);
    copy_->setCopyText(address);
}

}  // namespace kesto
