#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QTest>

#include <qrencode.h>

#include <memory>
#include <vector>

#include "screens/qr_code_view.h"
#include "support/appearance.h"

namespace kesto {
namespace {

// libqrencode's own modules for `text` at level M, row by row.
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

// The white square the code is drawn on: the bounding box of the pure white pixels.
QRect whiteSquare(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & RGB_MASK) == 0xFFFFFF) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

struct Drawn {
    std::vector<std::vector<bool>> modules;
    bool onlyBlackAndWhite = true;
    qreal moduleSize = 0;
};

// Reads the modules back from the picture, sampling the centre of each.
Drawn readBack(const QImage& image, int width) {
    const QRect square = whiteSquare(image);
    const int total = width + 2 * QRCodeView::quietZone;
    Drawn drawn;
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

class QRCodeViewTest : public ::testing::Test {
  protected:
    AppearanceTest appearance;
};

TEST_F(QRCodeViewTest, DrawsTheModulesOfTheTextAsSharpSquares) {
    const struct {
        QString text;
        QSize frame;
    } cases[] = {
        {QStringLiteral("ltc1qg82tzmdqyx2dcf8cwxsvu0rlqytxvkesqndmtw"), QSize(240, 240)},
        {QStringLiteral("litecoin:ltc1qg82tzmdqyx2dcf8cwxsvu0rlqytxvkesqndmtw?amount=0.5"),
         QSize(301, 257)},
        {QStringLiteral("Zürich € 漢字"), QSize(180, 180)},
        {QString(400, u'7'), QSize(200, 200)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text.toStdString());
        const auto expected = referenceModules(entry.text);
        ASSERT_FALSE(expected.empty());
        QRCodeView view(entry.text);
        view.resize(entry.frame);
        ASSERT_TRUE(view.matrix().has_value());
        EXPECT_EQ(view.matrix()->width(), static_cast<int>(expected.size()));

        const QImage image = grabbed(view);
        const Drawn drawn = readBack(image, static_cast<int>(expected.size()));
        EXPECT_EQ(drawn.modules, expected);
        EXPECT_TRUE(drawn.onlyBlackAndWhite);
        EXPECT_EQ(drawn.moduleSize, std::floor(drawn.moduleSize));
        EXPECT_GE(drawn.moduleSize, 2);
    }
}

TEST_F(QRCodeViewTest, FollowsANewText) {
    QRCodeView view(QStringLiteral("first"));
    view.resize(200, 200);
    view.setText(QStringLiteral("ltc1qg82tzmdqyx2dcf8cwxsvu0rlqytxvkesqndmtw"));
    const auto expected = referenceModules(view.text());
    EXPECT_EQ(readBack(grabbed(view), static_cast<int>(expected.size())).modules, expected);
}

TEST_F(QRCodeViewTest, TextsTooLongForACodeOrEmptyLeaveTheViewEmpty) {
    for (const QString& text : {QString(2400, u'a'), QString()}) {
        SCOPED_TRACE(text.size());
        QRCodeView view(text);
        view.resize(200, 200);
        EXPECT_FALSE(view.matrix().has_value());
        const QImage image = grabbed(view);
        EXPECT_EQ(pixelsOf(image, 0x000000), 0);
        EXPECT_EQ(pixelsOf(image, 0xFFFFFF), 0);
    }
}

}  // namespace
}  // namespace kesto
