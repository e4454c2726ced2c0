#pragma once

#include <QString>
#include <QWidget>

namespace kesto {

class QRCodeView;

// The QR code of a text, 200 points square, on a white card with a 12-point margin. The card
// stays white in the dark appearance, where QR readers still need a light background.
class QRCodeCard : public QWidget {
    Q_OBJECT

  public:
    static constexpr int codeSide = 200;
    static constexpr int margin = 12;
    static constexpr qreal cornerRadius = 6;

    explicit QRCodeCard(const QString& text, QWidget* parent = nullptr);

    QRCodeView* code() const { return code_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRCodeView* code_;
};

}  // namespace kesto
