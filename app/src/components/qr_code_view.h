#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "components/qr_matrix.h"

namespace kesto {

// The QR code of a text, black squares on white, as large as whole pixels per module allow in
// the frame the caller gives it, with its light margin around. Empty when the text can't be
// encoded.
class QRCodeView : public QWidget {
    Q_OBJECT

  public:
    // The light margin around the code, in modules: enough for a reader to find the code's
    // corners, and small enough to leave the frame to the modules.
    static constexpr int quietZone = 2;

    explicit QRCodeView(const QString& text = QString(), QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);

    // The light (white) space, in points, that lies around the view on every side: it counts
    // toward the quiet zone, so the view draws only what it lacks. 0 unless set.
    int lightMargin() const { return lightMargin_; }
    void setLightMargin(int points);

    // The code drawn, if any.
    const std::optional<QRMatrix>& matrix() const { return matrix_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    int lightMargin_ = 0;
    std::optional<QRMatrix> matrix_;
};

}  // namespace kesto
