#include "screens/qr_code_card.h"

#include <QPainter>
#include <QVBoxLayout>

#include "components/qr_code_view.h"

namespace kesto {

QRCodeCard::QRCodeCard(const QString& text, QWidget* parent)
    : QWidget(parent), code_(new QRCodeView(text, this)) {
    code_->setFixedSize(codeSide, codeSide);
    // The card's white margin is the code's quiet zone: the modules take the whole frame.
    code_->setLightMargin(margin);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(code_);
    setFixedSize(codeSide + 2 * margin, codeSide + 2 * margin);
}

void QRCodeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

}  // namespace kesto
