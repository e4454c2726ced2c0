#pragma once

#include <QWidget>

#include <array>

#include "services/network.h"

class QButtonGroup;
class QPushButton;

namespace kesto {

// "For": the network an address is saved for, as two segments "Litecoin" and "KESTO".
class NetworkChoice : public QWidget {
    Q_OBJECT

  public:
    explicit NetworkChoice(Network network, QWidget* parent = nullptr);

    Network network() const { return network_; }
    void setNetwork(Network network);

    QPushButton* segment(Network network) const;

  signals:
    void networkChanged(Network network);

  private:
    void placeTabStop();

    Network network_;
    std::array<QPushButton*, allNetworks.size()> segments_{};  // by network
};

}  // namespace kesto
