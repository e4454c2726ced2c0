#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>

#include "screens/in_flight_card.h"

class QTextLayout;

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
    // What the card says after its title, as a screen reader reads it: the confirmations or
    // the steps, the detail and the note on late blocks.
    static QString statusText(const InFlightCard& card);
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
    // One of the card's texts, wrapped at the widths the layout asked about: wrapping is most
    // of a card's cost, and a refresh mostly brings the same texts again.
    struct WrappedText {
        QString text;
        mutable QHash<int, std::shared_ptr<QTextLayout>> byWidth;

        void setText(const QString& newText);
        const QTextLayout& at(const QFont& font, int width) const;
        int height(const QFont& font, int width) const;
    };

    struct Fonts {
        QFont title;
        QFont step;
        QFont detail;
    };
    Fonts fonts() const;
    int progressHeight() const;
    void placeBlocks();
    void forgetLayouts();

    InFlightCard card_;
    ConfirmationBlocks* blocks_ = nullptr;
    WrappedText title_;
    WrappedText detail_;
    WrappedText quiet_;
};

}  // namespace kesto
