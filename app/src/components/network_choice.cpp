#include "components/network_choice.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "components/arrow_choice.h"

namespace kesto {

NetworkChoice::NetworkChoice(Network network, QWidget* parent)
    : QWidget(parent),
      network_(network),
      litecoin_(new QPushButton(displayName(Network::litecoin), this)),
      kesto_(new QPushButton(displayName(Network::kesto), this)) {
    setAccessibleName(QStringLiteral("Network this address is for"));
    auto* label = new QLabel(QStringLiteral("For"), this);

    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (QPushButton* segment : {litecoin_, kesto_}) {
        segment->setCheckable(true);
        // One of two: a screen reader meets radio buttons, not two check boxes.
        segment->setAutoExclusive(true);
        segment->setAutoDefault(false);
        group->addButton(segment);
    }
    segment(network)->setChecked(true);
    chooseWithArrows({litecoin_, kesto_});

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    segments->addWidget(litecoin_);
    segments->addWidget(kesto_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label);
    layout->addLayout(segments);
    layout->addStretch(1);

    connect(litecoin_, &QPushButton::toggled, this, [this](bool checked) {
        if (checked) setNetwork(Network::litecoin);
    });
    connect(kesto_, &QPushButton::toggled, this, [this](bool checked) {
        if (checked) setNetwork(Network::kesto);
    });
}

void NetworkChoice::setNetwork(Network network) {
    segment(network)->setChecked(true);
    if (network == network_) return;
    network_ = network;
    emit networkChanged(network);
}

QPushButton* NetworkChoice::segment(Network network) const {
    return network == Network::litecoin ? litecoin_ : kesto_;
}

}  // namespace kesto
