#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "screens/qr_matrix.h"

namespace kesto {

// The QR code of a text, black squares on white, filling the largest square that fits the
// frame the caller gives it. Empty when the text can't be encoded.
class QRCodeView : public QWidget {
    Q_OBJECT

  public:
    // The light margin around the code, in modules: the width QR readers expect.
    static constexpr int quietZone = 4;

    explicit QRCodeView(const QString& text = QString(), QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);

    // The code drawn, if any.
    const std::optional<QRMatrix>& matrix() const { return matrix_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    std::optional<QRMatrix> matrix_;
};

}  // namespace kesto
