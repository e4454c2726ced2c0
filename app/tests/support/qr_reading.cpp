/*
 * Provides both sides of a QR code comparison: the modules libqrencode computes for a text, and
 * the modules sampled from a picture. Both come out as rows of booleans, true for black, so a test
 * can compare them directly. readBack first finds the black bounding box, and the module size,
 * sampling points and quiet zone all follow from it.
 */
#include "support/qr_reading.h"

#include <QByteArray>

#include <qrencode.h>

#include <memory>

std::vector<std::vector<bool>> referenceModules(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The deleter frees the code on every return, the empty one included.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) return {};
    std::vector<std::vector<bool>> rows(static_cast<std::size_t>(code->width));
    for (int row = 0; row < code->width; ++row) {
        for (int column = 0; column < code->width; ++column) {
            // Only the lowest bit of a module's byte tells its colour; the higher bits describe
            // its role in the symbol.
            rows[static_cast<std::size_t>(row)].push_back(code->data[row * code->width + column] &
                                                          1);
        }
    }
    return rows;
}

QRect blackSquare(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops alpha, so a transparent pixel with zero colour counts as black too.
            if ((image.pixel(x, y) & RGB_MASK) == 0) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

namespace {

bool white(const QImage& image, int x, int y) {
    // Pixels outside the image count as not white, which is what ends the endless loop in
    // whiteAround.
    return image.valid(x, y) && (image.pixel(x, y) & RGB_MASK) == 0xFFFFFF;
}

// How many white pixels lie next to `code` outward on its narrowest side, along its edges.
int whiteAround(const QImage& image, const QRect& code) {
    for (int margin = 0;; ++margin) {
        for (int x = code.left(); x <= code.right(); ++x) {
            if (!white(image, x, code.top() - margin - 1) ||
                !white(image, x, code.bottom() + margin + 1)) {
                return margin;
            }
        }
        for (int y = code.top(); y <= code.bottom(); ++y) {
            if (!white(image, code.left() - margin - 1, y) ||
                !white(image, code.right() + margin + 1, y)) {
                return margin;
            }
        }
    }
}

}  // namespace

DrawnCode readBack(const QImage& image, int width) {
    DrawnCode drawn;
    drawn.code = blackSquare(image);
    // Without a black pixel or a positive width there is nothing to divide, and the defaults are
    // returned.
    if (drawn.code.isEmpty() || width <= 0) return drawn;
    drawn.moduleSize = static_cast<qreal>(drawn.code.width()) / width;
    for (int y = drawn.code.top(); y <= drawn.code.bottom(); ++y) {
        for (int x = drawn.code.left(); x <= drawn.code.right(); ++x) {
            const QRgb pixel = image.pixel(x, y) & RGB_MASK;
            if (pixel != 0 && pixel != 0xFFFFFF) drawn.onlyBlackAndWhite = false;
        }
    }
    for (int row = 0; row < width; ++row) {
        std::vector<bool> line;
        for (int column = 0; column < width; ++column) {
            // With the box 290 pixels wide and 29 modules, a module is 10 pixels, and column 3 is
            // sampled at left + 35, its middle.
            const int x = drawn.code.left() + static_cast<int>((column + 0.5) * drawn.moduleSize);
            const int y = drawn.code.top() + static_cast<int>((row + 0.5) * drawn.moduleSize);
            line.push_back((image.pixel(x, y) & RGB_MASK) == 0);
        }
        drawn.modules.push_back(std::move(line));
    }
    // The margin is turned from pixels to modules: 40 pixels at 10 per module give 4.
    drawn.quietZone = whiteAround(image, drawn.code) / drawn.moduleSize;
    return drawn;
}
