#pragma once

#include <QWidget>

#include "services/network.h"

namespace kesto {

// A capsule naming a network, "Litecoin" or "KESTO", in that network's colours.
class NetworkTag : public QWidget {
    Q_OBJECT

  public:
    explicit NetworkTag(Network network, QWidget* parent = nullptr);

    Network network() const { return network_; }
    void setNetwork(Network network);
    QString text() const { return displayName(network_); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Network network_;
};

}  // namespace kesto
