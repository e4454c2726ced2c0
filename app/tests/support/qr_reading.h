#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <vector>

// Reading QR codes back from pictures, against libqrencode's own encoding.

// libqrencode's own modules for `text` at level M, row by row; empty when it can't encode it.
std::vector<std::vector<bool>> referenceModules(const QString& text);

// The bounding box of the pure black pixels: a code's modules, whose finder patterns reach its
// left, top and right edges and its bottom.
QRect blackSquare(const QImage& image);

struct DrawnCode {
    std::vector<std::vector<bool>> modules;
    bool onlyBlackAndWhite = true;  // every pixel of the modules, no blurred edge
    qreal moduleSize = 0;
    QRect code;           // where the modules are drawn
    qreal quietZone = 0;  // the narrowest white margin along their edges, in modules
};

// Reads the modules of a code `width` modules wide back from `image`, sampling the centre of
// each, and measures the white around them.
DrawnCode readBack(const QImage& image, int width);
