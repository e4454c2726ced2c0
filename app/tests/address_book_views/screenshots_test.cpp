#include <QLineEdit>
#include <QTest>

#include "address_book_views/saved_address_picker.h"
#include "components/popover.h"
#include "support/appearance.h"
#include "support/screenshots.h"
#include "view_fixture.h"

// Pictures of the saved-address picker as a user searches it, in both appearances.

namespace kesto::test {
namespace {

class Screenshots : public ViewTest {
  protected:
    void TearDown() override {
        picker.reset();
        ViewTest::TearDown();
    }

    void expectDrawn(const QString& name) {
        const ::Screenshots shots = takeScreenshots(*picker->popover(), name);
        for (const QImage* image : {&shots.light, &shots.dark}) {
            EXPECT_FALSE(image->isNull());
            EXPECT_LT(pixelsOf(*image, image->pixel(0, 0)), image->width() * image->height());
        }
    }

    AppearanceTest appearance;
    std::unique_ptr<SavedAddressPicker> picker;
};

TEST_F(Screenshots, SavedAddressPicker) {
    add(u"item 10"_s, segwitAddress);
    add(u"Shop 2"_s, legacyAddress);
    add(u"Rent for the flat above the bakery on the corner of the squa"_s, taprootAddress,
        Network::kesto);
    add(QString(60, u'W'), scriptAddress, Network::kesto);
    picker = std::make_unique<SavedAddressPicker>(
        *model, std::set<Network>{Network::litecoin, Network::kesto}, [](const SavedAddress&) {});
    picker->show();
    QTest::mouseClick(picker.get(), Qt::LeftButton);
    expectDrawn(u"saved-address-picker"_s);

    QTest::keyClicks(picker->searchField(), u"sh"_s);
    expectDrawn(u"saved-address-picker-search"_s);

    QTest::keyClicks(picker->searchField(), QString(50, u'z'));
    expectDrawn(u"saved-address-picker-no-match"_s);
}

}  // namespace
}  // namespace kesto::test
