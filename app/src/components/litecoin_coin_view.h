#pragma once

#include <QSvgRenderer>
#include <QWidget>

namespace kesto {

// The Litecoin coin picture at a fixed size in points, drawn from its SVG at every scale.
class LitecoinCoinView : public QWidget {
    Q_OBJECT

  public:
    explicit LitecoinCoinView(int side, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QSvgRenderer renderer_;
};

}  // namespace kesto
