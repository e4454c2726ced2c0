#include <gtest/gtest.h>

#include <QTest>

#include "components/qr_code_view.h"
#include "screens/qr_code_card.h"
#include "support/appearance.h"
#include "support/qr_reading.h"

// The Receive view's QR code on its white card: as large as the frame allows, sharp, and with
// the light around it that a reader needs, in either appearance.
namespace kesto {
namespace {

class QRCodeCardTest : public ::testing::Test {
  protected:
    AppearanceTest appearance;
};

TEST_F(QRCodeCardTest, TheCodeFillsItsFrameWithTheCardsMarginAsItsQuietZone) {
    const struct {
        QString text;
        int drawnAtLeast;  // of the frame's 200 points
    } cases[] = {
        // The wallet's own address: 33 modules of 6 points.
        {QStringLiteral("ltc1qg82tzmdqyx2dcf8cwxsvu0rlqytxvkesqndmtw"), 198},
        {QStringLiteral("ltc1q4ux0mfxmdzrfxjd2k47dapstx2jjuzklv8rglxf3z8g8l9dgu8zsmwqsre"), 185},
        {QStringLiteral("LRqy1DMXnJmJNr3wvMGtqdAeh5s7Zsb1jv"), 174},
    };
    for (const Appearance shown : {Appearance::light, Appearance::dark}) {
        useAppearance(shown);
        for (const auto& entry : cases) {
            SCOPED_TRACE(entry.text.toStdString() + (shown == Appearance::dark ? " dark" : ""));
            const auto expected = referenceModules(entry.text);
            QRCodeCard card(entry.text);
            card.show();
            ASSERT_EQ(card.code()->geometry(), QRect(QRCodeCard::margin, QRCodeCard::margin,
                                                     QRCodeCard::codeSide, QRCodeCard::codeSide));
            const DrawnCode drawn = readBack(grabbed(card), static_cast<int>(expected.size()));
            EXPECT_EQ(drawn.modules, expected);
            EXPECT_TRUE(drawn.onlyBlackAndWhite);
            EXPECT_EQ(drawn.moduleSize, std::floor(drawn.moduleSize));
            EXPECT_GE(drawn.code.width(), entry.drawnAtLeast);
            EXPECT_LE(drawn.code.width(), QRCodeCard::codeSide);
            EXPECT_GE(drawn.quietZone, QRCodeView::quietZone);
        }
    }
}

}  // namespace
}  // namespace kesto
