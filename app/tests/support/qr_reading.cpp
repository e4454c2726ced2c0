#include "support/qr_reading.h"

#include <QByteArray>

#include <qrencode.h>

#include <memory>

#include "screens/qr_code_view.h"

std::vector<std::vector<bool>> referenceModules(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) return {};
    std::vector<std::vector<bool>> rows(static_cast<std::size_t>(code->width));
    for (int row = 0; row < code->width; ++row) {
        for (int column = 0; column < code->width; ++column) {
            rows[static_cast<std::size_t>(row)].push_back(code->data[row * code->width + column] &
                                                          1);
        }
    }
    return rows;
}

QRect whiteSquare(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & RGB_MASK) == 0xFFFFFF) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

DrawnCode readBack(const QImage& image, int width) {
    using kesto::QRCodeView;
    const QRect square = whiteSquare(image);
    const int total = width + 2 * QRCodeView::quietZone;
    DrawnCode drawn;
    drawn.moduleSize = static_cast<qreal>(square.width()) / total;
    for (int y = square.top(); y <= square.bottom(); ++y) {
        for (int x = square.left(); x <= square.right(); ++x) {
            const QRgb pixel = image.pixel(x, y) & RGB_MASK;
            if (pixel != 0 && pixel != 0xFFFFFF) drawn.onlyBlackAndWhite = false;
        }
    }
    for (int row = 0; row < width; ++row) {
        std::vector<bool> line;
        for (int column = 0; column < width; ++column) {
            const int x = square.left() + static_cast<int>((column + QRCodeView::quietZone + 0.5) *
                                                           drawn.moduleSize);
            const int y = square.top() +
                          static_cast<int>((row + QRCodeView::quietZone + 0.5) * drawn.moduleSize);
            line.push_back((image.pixel(x, y) & RGB_MASK) == 0);
        }
        drawn.modules.push_back(std::move(line));
    }
    return drawn;
}
