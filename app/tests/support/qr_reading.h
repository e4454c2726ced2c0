#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <vector>

// Reading QR codes back from pictures, against libqrencode's own encoding.

// libqrencode's own modules for `text` at level M, row by row; empty when it can't encode it.
std::vector<std::vector<bool>> referenceModules(const QString& text);

// The white square a code is drawn on: the bounding box of the pure white pixels.
QRect whiteSquare(const QImage& image);

struct DrawnCode {
    std::vector<std::vector<bool>> modules;
    bool onlyBlackAndWhite = true;
    qreal moduleSize = 0;
};

// Reads the modules of a code `width` modules wide (and its quiet zone) back from the white
// square of `image`, sampling the centre of each.
DrawnCode readBack(const QImage& image, int width);
