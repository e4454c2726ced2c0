#pragma once

#include <QByteArrayView>

#include <optional>
#include <vector>

namespace kesto {

// The modules of a QR code at error-correction level M, without its quiet zone.
class QRMatrix {
  public:
    // The code of `bytes` in byte mode at the smallest version that holds them; nothing when
    // they are empty or more than a QR code can hold.
    static std::optional<QRMatrix> encode(QByteArrayView bytes);

    // Modules per side.
    int width() const { return width_; }
    bool isDark(int row, int column) const {
        return dark_[static_cast<std::size_t>(row * width_ + column)];
    }

  private:
    QRMatrix(int width, std::vector<bool> dark) : width_(width), dark_(std::move(dark)) {}

    int width_;
    std::vector<bool> dark_;
};

}  // namespace kesto
