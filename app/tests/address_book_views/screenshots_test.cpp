/*
 * Draws the picker in three states, opened, after a short search and after one meant to match
 * nothing, and checks that no picture is blank. The book is filled first, then the picker is built
 * on the model and clicked open, and each later state adds to the text typed before.
 */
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
        // The picker was built on the model, so it goes before the base class destroys that.
        picker.reset();
        ViewTest::TearDown();
    }

    void expectDrawn(const QString& name) {
        const ::Screenshots shots = takeScreenshots(*picker->popover(), name);
        for (const QImage* image : {&shots.light, &shots.dark}) {
            EXPECT_FALSE(image->isNull());
            // A picture all in the colour of its top-left pixel fails here.
            EXPECT_LT(pixelsOf(*image, image->pixel(0, 0)), image->width() * image->height());
        }
    }

    AppearanceTest appearance;
    std::unique_ptr<SavedAddressPicker> picker;
};

TEST_F(Screenshots, SavedAddressPicker) {
    add(QStringLiteral("item 10"), segwitAddress);
    add(QStringLiteral("Shop 2"), legacyAddress);
    add(QStringLiteral("Rent for the flat above the bakery on the corner of the squa"),
        taprootAddress, Network::kesto);
    add(QString(60, u'W'), scriptAddress, Network::kesto);
    picker = std::make_unique<SavedAddressPicker>(
        *model, std::set<Network>{Network::litecoin, Network::kesto}, [](const SavedAddress&) {});
    picker->show();
    QTest::mouseClick(picker.get(), Qt::LeftButton);
    expectDrawn(QStringLiteral("saved-address-picker"));

    QTest::keyClicks(picker->searchField(), QStringLiteral("sh"));
    expectDrawn(QStringLiteral("saved-address-picker-search"));

    // Typed after the “sh” still in the field, which makes a search of 52 characters.
    QTest::keyClicks(picker->searchField(), QString(50, u'z'));
    expectDrawn(QStringLiteral("saved-address-picker-no-match"));
}

}  // namespace
}  // namespace kesto::test
