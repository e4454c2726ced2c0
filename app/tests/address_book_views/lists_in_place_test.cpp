#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "address_book_views/address_book_view.h"
#include "address_book_views/address_row.h"
#include "address_book_views/name_field.h"
#include "address_book_views/picker_row.h"
#include "address_book_views/rename_address_sheet.h"
#include "address_book_views/saved_address_picker.h"
#include "components/field.h"
#include "support/accessible_events.h"
#include "support/accessible_texts.h"
#include "view_fixture.h"

// The address book's lists kept in place: a search hides and shows the rows it has, a change of
// the book touches only the entries it changed, and the keyboard stays where the user was.
namespace kesto::test {
namespace {

class BookInPlace : public ViewTest {
  protected:
    void TearDown() override {
        picker.reset();
        screen.reset();
        ViewTest::TearDown();
    }

    AddressBookView& showBook() {
        screen = std::make_unique<AddressBookView>(*model);
        screen->resize(720, 900);
        screen->show();
        return *screen;
    }

    std::unique_ptr<AddressBookView> screen;
    std::unique_ptr<SavedAddressPicker> picker;
};

// A full book searched key by key, then the search emptied: no row is made, the rows that show
// are those the search keeps, and the same rows come back.
TEST_F(BookInPlace, ASearchOfAFullBookMakesNoRow) {
    fill(200);
    AddressBookView& view = showBook();
    ASSERT_EQ(view.rows().size(), 200u);
    EXPECT_EQ(view.column().rowsMade(), 200u);
    const std::vector<AddressRow*> every = view.rows();

    QTest::keyClicks(view.searchField(), QStringLiteral("Entry 19"));
    // "Entry 19" and "Entry 190" to "Entry 199".
    EXPECT_EQ(view.rows().size(), 11u);
    for (const AddressRow* row : view.rows()) {
        EXPECT_TRUE(row->entry().name.startsWith(QStringLiteral("Entry 19")));
        EXPECT_TRUE(row->isVisible());
    }
    QTest::keyClicks(view.searchField(), QStringLiteral("x"));
    EXPECT_TRUE(view.rows().empty());
    EXPECT_TRUE(view.emptyLine()->isVisible());
    view.searchField()->clear();
    EXPECT_EQ(view.rows(), every);
    EXPECT_EQ(view.column().rowsMade(), 200u);
}

// The picker searches the same way: its rows are made as they come into its view, and a
// search never makes one again.
TEST_F(BookInPlace, APickerSearchMakesNoRowAgain) {
    fill(200);
    picker = std::make_unique<SavedAddressPicker>(*model, std::set<Network>{Network::litecoin},
                                                  [](const SavedAddress&) {});
    picker->show();
    picker->click();
    ASSERT_TRUE(picker->showing());
    EXPECT_EQ(picker->column().shownCount(), 200u);
    EXPECT_LT(picker->column().rowsMade(), 200u) << "only the rows near its view";
    const auto search = [&] {
        QTest::keyClicks(picker->searchField(), QStringLiteral("Entry 5"));
        EXPECT_EQ(picker->column().shownCount(), 11u);
        EXPECT_EQ(picker->rows().size(), 11u);
        picker->searchField()->clear();
        EXPECT_EQ(picker->column().shownCount(), 200u);
    };
    search();
    const std::size_t made = picker->column().rowsMade();
    search();
    EXPECT_EQ(picker->column().rowsMade(), made);
}

// Rename from the keyboard: the sheet closes onto the same entry's "Rename", which says the new
// name, and the row that moved to its new place is the row that was there.
TEST_F(BookInPlace, AfterARenameTheFocusIsOnTheEntrysRenameWithItsNewName) {
    add(QStringLiteral("Shop"), legacyAddress);
    add(QStringLiteral("Exchange"), segwitAddress);
    AddressBookView& view = showBook();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    const QPointer<AddressRow> shop = view.rows()[1];
    ASSERT_EQ(shop->entry().name, QStringLiteral("Shop"));
    QPushButton* rename = shop->renameButton();
    rename->setFocus(Qt::TabFocusReason);
    AccessibleEvents events;

    QTest::keyClick(rename, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.renameSheet() != nullptr; }));
    RenameAddressSheet* sheet = view.renameSheet();
    ASSERT_TRUE(becomesActive(*sheet));
    QLineEdit* edit = sheet->nameField()->field()->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Bakery"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.renameSheet() == nullptr; }));
    // The window manager hands the keyboard back to the window the sheet stood over.
    view.activateWindow();
    ASSERT_TRUE(becomesActive(view));

    ASSERT_TRUE(shop);
    EXPECT_EQ(view.rows()[0], shop) << "Bakery comes first";
    EXPECT_EQ(view.column().rowsMade(), 2u);
    EXPECT_EQ(QApplication::focusWidget(), rename);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rename)->text(QAccessible::Name),
              QStringLiteral("Rename Bakery"));
    ASSERT_FALSE(events.focused().empty());
    EXPECT_EQ(events.focused().back(), rename);
    for (QObject* focused : events.focused()) {
        // What the sheet held went with it.
        auto* widget = qobject_cast<QWidget*>(focused);
        EXPECT_TRUE(focused == nullptr || (widget != nullptr && widget->window() == &view))
            << "the keyboard stays in the section and its sheet";
    }
}

// The last entry deleted while its button had the keyboard: the focus goes to the list's
// title, not down the section or out of it.
TEST_F(BookInPlace, TheLastDeleteLeavesTheFocusOnTheListsTitle) {
    const SavedAddress shop = add(QStringLiteral("Shop"), legacyAddress);
    AddressBookView& view = showBook();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.rows()[0]->deleteButton()->setFocus(Qt::TabFocusReason);
    view.deleteEntry(shop);
    EXPECT_TRUE(view.rows().empty());
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name),
              QStringLiteral("Saved addresses"));
}

// Every element under `element`, counted by role, invisible ones too: a reader's bridge lists
// them all.
void countRoles(QAccessibleInterface* element, std::map<QAccessible::Role, int>& roles) {
    if (element == nullptr) return;
    ++roles[element->role()];
    for (int i = 0; i < element->childCount(); ++i) countRoles(element->child(i), roles);
}

// To a screen reader a book row is an item of the list holding its name, its address and its
// three buttons: no frame, no window, no scroll bar.
TEST_F(BookInPlace, ABookRowIsAnItemWithItsActions) {
    add(QStringLiteral("Shop"), legacyAddress);
    AddressBookView& view = showBook();
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(view.rows()[0]);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->parent()->role(), QAccessible::List);
    std::map<QAccessible::Role, int> roles;
    countRoles(row, roles);
    EXPECT_EQ(roles[QAccessible::PushButton], 3);
    for (const QAccessible::Role kept :
         {QAccessible::ScrollBar, QAccessible::Border, QAccessible::Window}) {
        EXPECT_EQ(roles[kept], 0) << kept;
    }
}

// The name's counter while typing: hidden from a reader, and silent, within the limit; a name
// past it, as an old entry may have, is read out with its count.
TEST_F(BookInPlace, TheNameCounterIsHeardOnlyPastTheLimit) {
    NameField field;
    field.show();
    AccessibleEvents events;
    QTest::keyClicks(field.field()->lineEdit(), QStringLiteral("Shop"));
    EXPECT_EQ(field.counter()->text(), QStringLiteral("4 of 60 characters"));
    EXPECT_FALSE(readsAloud(field, QStringLiteral("4 of 60 characters")));
    for (const AccessibleEvents::Event& event : events.events()) {
        EXPECT_NE(event.object, field.counter()) << event.type;
    }

    NameField longer(QString(61, u'a'));
    longer.show();
    EXPECT_TRUE(readsAloud(longer, QStringLiteral("61 of 60 characters")));
}

}  // namespace
}  // namespace kesto::test
