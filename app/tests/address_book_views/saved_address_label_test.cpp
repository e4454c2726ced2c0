/*
 * Checks how a saved entry is drawn in little: the network's tag, the shortened address and the
 * label that joins them with the name. Colours are checked by grabbing the widget and looking for
 * an exact pixel, texts by reading the labels.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "address_book_views/saved_address_label.h"
#include "components/elided_label.h"
#include "components/network_tag.h"
#include "components/palette.h"
#include "support/test_addresses.h"

// The network tag and the one-entry label of the picker.

namespace kesto::test {
namespace {

// True as soon as one pixel has exactly this colour, which suits a plain background but not
// blended edges. The mask drops the alpha byte, so only red, green and blue are compared.
bool showsColour(QWidget& widget, const DynamicColor& colour) {
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = colour.on(widget).rgb() & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & RGB_MASK) == wanted) return true;
        }
    }
    return false;
}

TEST(NetworkTag, NamesTheNetworkInItsColours) {
    NetworkTag litecoin(Network::litecoin);
    NetworkTag kesto(Network::kesto);
    litecoin.resize(litecoin.sizeHint());
    kesto.resize(kesto.sizeHint());

    EXPECT_EQ(litecoin.text(), QStringLiteral("Litecoin"));
    EXPECT_EQ(kesto.text(), QStringLiteral("KESTO"));
    EXPECT_TRUE(showsColour(litecoin, Palette::litecoinBackground));
    EXPECT_FALSE(showsColour(litecoin, Palette::kestoBackground));
    EXPECT_TRUE(showsColour(kesto, Palette::kestoBackground));
    EXPECT_FALSE(showsColour(kesto, Palette::litecoinBackground));
    EXPECT_GT(litecoin.sizeHint().width(), kesto.sizeHint().width());
}

// Sixteen characters stay whole. From 17 on, the first 8 and the last 6 are kept around an
// ellipsis, so 17 become 15.
TEST(ShortenedAddress, CutsTheMiddleOfSeventeenCharactersOrMore) {
    struct Case {
        QString address;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral("ABCDEFGHIJKLMNOP")},
        {QStringLiteral("ABCDEFGHIJKLMNOPQ"), QStringLiteral("ABCDEFGH\u2026LMNOPQ")},
        {segwitAddress, QStringLiteral("ltc1qhdh\u20265exv4w")},
        {QStringLiteral(""), QStringLiteral("")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortenedAddress(c.address), c.shown) << c.address.toStdString();
    }
}

// In 260 pixels the name has to give way: it is cut and stays one line high, while the tag keeps
// its full text within the label. fullText() still holds the uncut name.
TEST(SavedAddressLabel, CutsALongNameToOneLineAndKeepsTheTagInView) {
    const SavedAddress entry{QUuid::createUuid(), QString(60, u'W'), taprootAddress, Network::kesto,
                             QDateTime::currentDateTimeUtc()};
    SavedAddressLabel label(entry);
    label.resize(260, label.sizeHint().height());
    label.show();

    EXPECT_EQ(label.nameLabel()->fullText(), entry.name);
    EXPECT_TRUE(label.nameLabel()->text().endsWith(u'\u2026'));
    EXPECT_LT(label.nameLabel()->text().size(), entry.name.size());
    EXPECT_EQ(label.nameLabel()->height(), label.nameLabel()->fontMetrics().height());
    EXPECT_EQ(label.networkTag()->text(), QStringLiteral("KESTO"));
    EXPECT_TRUE(label.rect().contains(label.networkTag()->geometry()));
    EXPECT_EQ(label.addressLabel()->text(), QStringLiteral("ltc1p59f\u2026fsruty"));
}

}  // namespace
}  // namespace kesto::test
