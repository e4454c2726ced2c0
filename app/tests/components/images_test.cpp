/*
 * Loads the coin and the application icon as SVG pictures and as icons, then draws the coin view
 * and samples its pixels.
 */
#include <gtest/gtest.h>

#include <QIcon>
#include <QSvgRenderer>

#include "components/images.h"
#include "components/litecoin_coin_view.h"
#include "support/appearance.h"

namespace kesto {
namespace {

TEST(Images, TheCoinAndTheApplicationIconAreSquarePictures) {
    for (const QLatin1StringView image : {litecoinCoinImage, applicationIconImage}) {
        SCOPED_TRACE(image.data());
        QSvgRenderer renderer{QString(image)};
        // Stops here because a picture that failed to load has a default size with equal sides and
        // would pass the next check.
        ASSERT_TRUE(renderer.isValid());
        EXPECT_EQ(renderer.defaultSize().width(), renderer.defaultSize().height());
        EXPECT_FALSE(QIcon(QString(image)).pixmap(64, 64).isNull());
    }
}

TEST(Images, TheCoinViewDrawsTheCoinAtItsSize) {
    LitecoinCoinView coin(18);
    EXPECT_EQ(coin.size(), QSize(18, 18));
    EXPECT_EQ(coin.maximumSize(), QSize(18, 18));
    const QImage drawn = grabbed(coin);
    // The coin's blue at its centre, the white of the letter somewhere on it.
    const QRgb centreRing = drawn.pixel(9, 2);
    // The sample lies halfway across, two pixels below the top. Only blue above red is asked, not
    // an exact shade.
    EXPECT_GT(qBlue(centreRing), qRed(centreRing));
    EXPECT_GT(pixelsOf(drawn, 0xFFFFFF), 0);
}

}  // namespace
}  // namespace kesto
