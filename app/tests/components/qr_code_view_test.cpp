/*
 * Draws QR code views, reads the pictures back into modules and compares them with reference
 * modules for the same text. The size of the reference tells the reader how many modules to look
 * for, so it is worked out before the picture is read. Other tests cover the light around the
 * code, a changed text, the name given to screen readers, and texts that yield no code.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "components/qr_code_view.h"
#include "support/appearance.h"
#include "support/qr_reading.h"

namespace kesto {
namespace {

class QRCodeViewTest : public ::testing::Test {
  protected:
    AppearanceTest appearance;
};

TEST_F(QRCodeViewTest, DrawsTheModulesOfTheTextAsSharpSquares) {
    // The rows vary the text, with an address, a URI, characters beyond Latin-1 and 400 digits,
    // and also the frame, which is not square in the second row.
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
        // A size equals its floor only when it is a whole number of pixels: 5 passes and 5.5
        // doesn't. Fractions would blur the edges or make the squares uneven.
        EXPECT_EQ(drawn.moduleSize, std::floor(drawn.moduleSize));
        EXPECT_GE(drawn.moduleSize, 2);
    }
}

// Around a view on a white card the card's margin is the quiet zone: the modules take the frame
// as whole pixels allow, with at least the quiet zone of light around them in all.
TEST_F(QRCodeViewTest, TheLightAroundTheFrameLeavesTheFrameToTheModules) {
    const struct {
        QString text;
        int lightMargin;
        int frame;
    } cases[] = {
        {QStringLiteral("ltc1qg82tzmdqyx2dcf8cwxsvu0rlqytxvkesqndmtw"), 12, 200},
        {QStringLiteral("ltc1qg82tzmdqyx2dcf8cwxsvu0rlqytxvkesqndmtw"), 0, 200},
        {QStringLiteral("ltc1q4ux0mfxmdzrfxjd2k47dapstx2jjuzklv8rglxf3z8g8l9dgu8zsmwqsre"), 12,
         200},
        {QStringLiteral("LTC"), 12, 200},
        {QStringLiteral("litecoin:ltc1qg82tzmdqyx2dcf8cwxsvu0rlqytxvkesqndmtw?amount=0.5"), 12,
         173},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text.toStdString() + " in " + std::to_string(entry.frame) +
                     " with a margin of " + std::to_string(entry.lightMargin));
        const auto expected = referenceModules(entry.text);
        const int modules = static_cast<int>(expected.size());
        QRCodeView view(entry.text);
        view.setLightMargin(entry.lightMargin);
        view.resize(entry.frame, entry.frame);
        const DrawnCode drawn = readBack(grabbed(view), modules);
        EXPECT_EQ(drawn.modules, expected);
        EXPECT_TRUE(drawn.onlyBlackAndWhite);
        const qreal module = drawn.moduleSize;
        EXPECT_EQ(module, std::floor(module));
        // Light all round: what the view draws and what lies around it.
        const qreal inFrame = (entry.frame - drawn.code.width()) / 2.0;
        EXPECT_GE(drawn.quietZone * module + entry.lightMargin, QRCodeView::quietZone * module);
        // An odd remainder can't be split evenly, so the thinner side counts: 27 pixels left over
        // give 13.5, taken as 13.
        EXPECT_GE(std::floor(inFrame) + entry.lightMargin, QRCodeView::quietZone * module);
        // One pixel more per module wouldn't fit the frame with the light it then needs.
        const qreal larger = module + 1;
        // The margin outside the view counts first. Only what it lacks is asked of the frame, once
        // on each side, and a margin that is wide enough asks for nothing.
        const qreal lacking =
            std::max<qreal>(0, QRCodeView::quietZone * larger - entry.lightMargin);
        // Say a code has 29 modules, a quiet zone of 4, a margin of 12 and a frame of 200. At 6
        // pixels it is 174 wide. At 7 it would need 203, plus 16 on each side, which makes 235 and
        // doesn't fit.
        EXPECT_GT(larger * modules + 2 * lacking, entry.frame);
    }
}

TEST_F(QRCodeViewTest, FollowsANewText) {
    QRCodeView view(QStringLiteral("first"));
    view.resize(200, 200);
    view.setText(QStringLiteral("ltc1qg82tzmdqyx2dcf8cwxsvu0rlqytxvkesqndmtw"));
    const auto expected = referenceModules(view.text());
    // The new text is longer and needs more modules than "first", so the module size must be
    // worked out again within the same frame.
    EXPECT_EQ(readBack(grabbed(view), static_cast<int>(expected.size())).modules, expected);
}

// A screen reader meets the picture as the code of what it encodes, and of a new text too.
TEST_F(QRCodeViewTest, IsNamedAsTheCodeOfItsText) {
    QRCodeView view(QStringLiteral("ltc1qg82tzmdqyx2dcf8cwxsvu0rlqytxvkesqndmtw"));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name),
              "QR code of ltc1qg82tzmdqyx2dcf8cwxsvu0rlqytxvkesqndmtw");
    view.setText(QStringLiteral("ltc1qother"));
    // The same interface object is asked again, so the name has to follow the view's present text
    // and can't be fixed when the object is made.
    EXPECT_EQ(element->text(QAccessible::Name), "QR code of ltc1qother");
    view.setText(QString());
    EXPECT_EQ(element->text(QAccessible::Name), "");
}

TEST_F(QRCodeViewTest, TextsTooLongForACodeOrEmptyLeaveTheViewEmpty) {
    // The largest QR code holds 2331 bytes at error correction level M, so 2400 letters are too
    // many from that level up.
    for (const QString& text : {QString(2400, u'a'), QString()}) {
        SCOPED_TRACE(text.size());
        QRCodeView view(text);
        view.resize(200, 200);
        EXPECT_FALSE(view.matrix().has_value());
        const QImage image = grabbed(view);
        EXPECT_EQ(pixelsOf(image, 0x000000), 0);
        // White is ruled out too, so an empty view doesn't even paint a blank card.
        EXPECT_EQ(pixelsOf(image, 0xFFFFFF), 0);
    }
}

}  // namespace
}  // namespace kesto
