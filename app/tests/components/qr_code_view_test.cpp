#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <vector>

#include "screens/qr_code_view.h"
#include "support/appearance.h"
#include "support/qr_reading.h"

namespace kesto {
namespace {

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
        const DrawnCode drawn = readBack(image, static_cast<int>(expected.size()));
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
