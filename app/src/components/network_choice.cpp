#include "components/network_choice.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "components/arrow_choice.h"

namespace kesto {
namespace {

// The segments from left to right: Litecoin, where most addresses are saved for, first.
constexpr std::array segmentOrder{Network::litecoin, Network::kesto};
static_assert(std::is_permutation(segmentOrder.begin(), segmentOrder.end(), allNetworks.begin(),
                                  allNetworks.end()),
              "segmentOrder must hold every network once");

}  // namespace

NetworkChoice::NetworkChoice(Network network, QWidget* parent)
    : QWidget(parent), network_(network) {
    QList<QAbstractButton*> options;
    for (const Network option : segmentOrder) {
        segments_[memberIndex(option)] = new QPushButton(displayName(option), this);
        options.append(segment(option));
    }
    setAccessibleName(QStringLiteral("Network this address is for"));
    auto* label = new QLabel(QStringLiteral("For"), this);

    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (const Network option : segmentOrder) {
        QPushButton* button = segment(option);
        button->setCheckable(true);
        // One of several: a screen reader meets radio buttons, not check boxes.
        button->setAutoExclusive(true);
        button->setAutoDefault(false);
        group->addButton(button);
    }
    segment(network)->setChecked(true);
    chooseWithArrows(options);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (QAbstractButton* option : options) segments->addWidget(option);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label);
    layout->addLayout(segments);
    layout->addStretch(1);

    for (const Network option : segmentOrder) {
        connect(segment(option), &QPushButton::toggled, this, [this, option](bool checked) {
            if (checked) setNetwork(option);
        });
    }
    placeTabStop();
}

void NetworkChoice::placeTabStop() {
    // One stop of Tab, on the chosen network, as in a radio group: the arrows go on from there.
    for (const Network option : segmentOrder) {
        segment(option)->setFocusPolicy(option == network_ ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void NetworkChoice::setNetwork(Network network) {
    segment(network)->setChecked(true);
    if (network == network_) return;
    network_ = network;
    placeTabStop();
    emit networkChanged(network);
}

QPushButton* NetworkChoice::segment(Network network) const {
    return segments_[memberIndex(network)];
}

}  // namespace kesto
