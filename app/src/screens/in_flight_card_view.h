#pragma once

#include <QWidget>

#include "screens/in_flight_card.h"

namespace kesto {

class ConfirmationBlocks;

// One in-progress card: its title, its confirmation blocks or steps, the detail and the note
// on late blocks, over a faint Litecoin-blue panel with the card's accent bar on its leading
// edge. Its texts wrap to the width it is given.
class InFlightCardView : public QWidget {
    Q_OBJECT

  public:
    explicit InFlightCardView(InFlightCard card, QWidget* parent = nullptr);

    const InFlightCard& card() const { return card_; }
    void setCard(InFlightCard card);

    // The blocks row; nothing unless the card counts confirmations.
    ConfirmationBlocks* blocks() const { return blocks_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Fonts {
        QFont title;
        QFont step;
        QFont detail;
    };
    Fonts fonts() const;
    int progressHeight() const;
    int textHeight(const QFont& font, const QString& text, int width) const;
    void placeBlocks();
    void forgetHeights();

    InFlightCard card_;
    ConfirmationBlocks* blocks_ = nullptr;
    mutable int heightWidth_ = -1;
    mutable int height_ = 0;
};

}  // namespace kesto
