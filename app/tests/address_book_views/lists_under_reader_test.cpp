#include <QAccessible>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <set>
#include <vector>

#include "address_book_views/address_book_view.h"
#include "address_book_views/saved_address_picker.h"
#include "components/popover.h"
#include "support/accessible_texts.h"
#include "support/screen_reader.h"
#include "view_fixture.h"

// The address book's lists rebuilt while a screen reader follows them: the section's rows and
// the picker's, which each search and each change of the book make anew.
namespace kesto::test {
namespace {

class BookUnderReader : public ViewTest {
  protected:
    void TearDown() override {
        picker.reset();
        screen.reset();
        ViewTest::TearDown();
    }

    // Reads `widget` as a reader walks it, before the rows let go meet the event loop and after.
    static void walk(QWidget& widget) {
        EXPECT_GT(readTree(QAccessible::queryAccessibleInterface(&widget)), 1);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_GT(readTree(QAccessible::queryAccessibleInterface(&widget)), 1);
    }

    std::unique_ptr<AddressBookView> screen;
    std::unique_ptr<SavedAddressPicker> picker;
};

TEST_F(BookUnderReader, EverySearchAndChangeOfTheBookRebuildsTheRows) {
    ScreenReader reader;
    add(QStringLiteral("Exchange"), segwitAddress);
    add(QStringLiteral("Savings"), legacyAddress);
    screen = std::make_unique<AddressBookView>(*model);
    screen->resize(720, 900);
    screen->show();
    picker = std::make_unique<SavedAddressPicker>(*model, std::set<Network>{Network::litecoin},
                                                  [](const SavedAddress&) {});
    picker->show();
    QTest::mouseClick(picker.get(), Qt::LeftButton);
    ASSERT_TRUE(picker->showing());
    walk(*screen);
    walk(*picker->popover());

    const struct {
        const char* step;
        QString search;
        std::size_t rows;
    } searches[] = {
        {"one matches", QStringLiteral("Sav"), 1},
        {"none matches", QStringLiteral("nothing like it"), 0},
        {"all again", QString(), 2},
    };
    for (const auto& search : searches) {
        SCOPED_TRACE(search.step);
        for (QLineEdit* field : {screen->searchField(), picker->searchField()}) {
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, search.search);
        }
        EXPECT_EQ(screen->rows().size(), search.rows);
        EXPECT_EQ(picker->rows().size(), search.rows);
        walk(*screen);
        walk(*picker->popover());
    }

    // The book changes under both lists.
    add(QStringLiteral("Rent"), scriptAddress);
    EXPECT_EQ(screen->rows().size(), 3u);
    walk(*screen);
    walk(*picker->popover());
    EXPECT_TRUE(readsAloud(*screen, QStringLiteral("Rent")));
    EXPECT_GT(reader.elementsRead(), 0);
}

}  // namespace
}  // namespace kesto::test
