/*
 * Drives the saved-address picker with simulated clicks and keys, on a model whose address book
 * the tests fill. A click on the link opens a popover with a search field and rows; typing, or a
 * change to the book, changes the rows, and a click on a row passes its entry to a callback that
 * stores it in `picked`. A test calls makePicker first and then open, since the helpers use the
 * current picker.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <optional>

#include "address_book/picker_row.h"
#include "address_book/popover.h"
#include "address_book/saved_address_picker.h"
#include "view_fixture.h"

// The saved-address picker, opened, searched and picked from as a user does.

namespace kesto::test {
namespace {

class Picker : public ViewTest {
  protected:
    SavedAddressPicker& makePicker(std::set<Network> networks) {
        // The callback writes to the fixture through `this`. A second call replaces the picker,
        // after which a reference or row from the earlier one must no longer be used.
        picker = std::make_unique<SavedAddressPicker>(
            *model, std::move(networks), [this](const SavedAddress& entry) { picked = entry; });
        picker->show();
        return *picker;
    }

    void open() {
        QTest::mouseClick(picker.get(), Qt::LeftButton);
        // A failed ASSERT only leaves this helper, not the test that called it, and it needs a
        // function returning void.
        ASSERT_TRUE(picker->showing());
    }

    std::vector<QString> rowNames() const {
        std::vector<QString> names;
        for (const PickerRow* row : picker->rows()) names.push_back(row->entry().name);
        return names;
    }

    void TearDown() override {
        // The picker was built on the fixture's model, so it goes before ViewTest cleans up.
        picker.reset();
        ViewTest::TearDown();
    }

    std::unique_ptr<SavedAddressPicker> picker;
    // Empty until a row is picked, so it also shows that closing without a pick did not call the
    // callback.
    std::optional<SavedAddress> picked;
};

using Names = std::vector<QString>;

const QString emptyBoth =
    u"No saved addresses yet. Enter one above and choose Save address\u2026, or add one in "
    "Address Book."_s;
// With a single network allowed, the sentence names it; with both, it speaks of saved addresses in
// general.
const QString emptyLitecoin =
    u"No saved Litecoin addresses yet. Enter one above and choose Save address\u2026, or add "
    "one in Address Book."_s;

TEST_F(Picker, IsALinkToThePopover) {
    makePicker({Network::litecoin});
    EXPECT_EQ(picker->text(), u"Saved addresses"_s);
    EXPECT_EQ(picker->toolTip(), u"Pick an address from your address book"_s);
    EXPECT_EQ(picker->accessibleDescription(), u"Shows your saved addresses to pick from"_s);
    EXPECT_FALSE(picker->showing());
    open();
    EXPECT_EQ(picker->searchField()->placeholderText(), u"Search by name or address"_s);
    EXPECT_EQ(picker->searchField()->accessibleName(), u"Search saved addresses"_s);
    EXPECT_EQ(picker->popover()->width(), 360);
    // Compared in screen coordinates: the popover may not begin above the top edge of the link.
    EXPECT_GE(picker->popover()->geometry().top(), picker->mapToGlobal(QPoint(0, 0)).y());
}

TEST_F(Picker, SaysWhenThereIsNothingToPick) {
    // The book is not empty, but its one entry is on a network this picker does not allow, so to
    // the user there is nothing saved.
    const SavedAddress bridge = add(u"Bridge"_s, segwitAddress, Network::kesto);
    makePicker({Network::litecoin});
    open();
    EXPECT_TRUE(picker->rows().empty());
    EXPECT_EQ(picker->emptyLine()->text(), emptyLitecoin);
    // A query of spaces is no search: still the "no saved" form.
    QTest::keyClicks(picker->searchField(), u" \t "_s);
    EXPECT_EQ(picker->emptyLine()->text(), emptyLitecoin);
    picker->searchField()->setText(u"  Bridge "_s);
    EXPECT_TRUE(picker->rows().empty());
    // The sentence quotes the query with its spaces, just as typed, although they are ignored in
    // the search.
    EXPECT_EQ(picker->emptyLine()->text(), u"No saved address matches \u201c  Bridge \u201d."_s);

    model->deleteSavedAddress(bridge.id);
    makePicker({Network::litecoin, Network::kesto});
    open();
    EXPECT_EQ(picker->emptyLine()->text(), emptyBoth);
}

TEST_F(Picker, ListsTheAllowedNetworksByNameAndSearches) {
    add(u"Shop 10"_s, legacyAddress);
    add(u"shop 2"_s, scriptAddress);
    add(u"Bridge"_s, segwitAddress, Network::kesto);
    add(u"Exchange"_s, segwitAddress, Network::litecoin);
    makePicker({Network::litecoin});
    open();
    EXPECT_EQ(rowNames(), (Names{u"Exchange"_s, u"shop 2"_s, u"Shop 10"_s}));
    EXPECT_FALSE(picker->emptyLine()->isVisible());

    const PickerRow* first = picker->rows().front();
    // A row is read out as one phrase of name, network and full address, so that entries with
    // similar names can be told apart by ear.
    EXPECT_EQ(first->accessibleName(), u"Exchange, Litecoin address "_s + segwitAddress);
    EXPECT_EQ(first->accessibleDescription(), u"Uses this address"_s);

    QTest::keyClicks(picker->searchField(), u"SHOP"_s);
    EXPECT_EQ(rowNames(), (Names{u"shop 2"_s, u"Shop 10"_s}));
    // Part of the segwit address, which "Bridge" has as well. That entry is on KESTO, so only
    // "Exchange" may appear, and searching for "Bridge" by name finds nothing either.
    picker->searchField()->setText(u"hdhvrwe6"_s);
    EXPECT_EQ(rowNames(), (Names{u"Exchange"_s}));
    picker->searchField()->setText(u"Bridge"_s);
    EXPECT_EQ(rowNames(), Names{});
    picker->searchField()->setText(u" \t"_s);
    EXPECT_EQ(rowNames().size(), 3u);
}

TEST_F(Picker, HandsThePickedEntryOverClosesAndStartsAfreshNextTime) {
    add(u"Shop"_s, legacyAddress);
    const SavedAddress exchange = add(u"Exchange"_s, segwitAddress);
    makePicker({Network::litecoin, Network::kesto});
    open();
    QTest::keyClicks(picker->searchField(), u"exch"_s);
    // Has to stop the test on failure, because front() on an empty list is undefined.
    ASSERT_EQ(picker->rows().size(), 1u);
    QTest::mouseClick(picker->rows().front(), Qt::LeftButton);

    EXPECT_EQ(picked, exchange);
    EXPECT_FALSE(picker->showing());
    open();
    // A pick ends the search: the next opening starts with an empty query and the full list, not
    // with the "exch" typed before.
    EXPECT_EQ(picker->query(), u""_s);
    EXPECT_EQ(rowNames(), (Names{u"Exchange"_s, u"Shop"_s}));
}

TEST_F(Picker, KeepsTheQueryWhenClosedWithoutAPick) {
    add(u"Shop"_s, legacyAddress);
    makePicker({Network::litecoin});
    open();
    QTest::keyClicks(picker->searchField(), u"sh"_s);
    // Escape closes the popover without a pick. Unlike after a pick, the query stays, so the user
    // can carry on with the search.
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(picker->showing());
    EXPECT_FALSE(picked);
    open();
    EXPECT_EQ(picker->query(), u"sh"_s);
    EXPECT_EQ(rowNames(), (Names{u"Shop"_s}));
}

TEST_F(Picker, FollowsTheBookWhileOpen) {
    makePicker({Network::litecoin});
    open();
    // Added while the popover is open: the row has to appear without reopening or typing, and
    // after the deletion the sentence for an empty list has to come back.
    const SavedAddress shop = add(u"Shop"_s, legacyAddress);
    EXPECT_EQ(rowNames(), (Names{u"Shop"_s}));
    model->deleteSavedAddress(shop.id);
    EXPECT_EQ(rowNames(), Names{});
    EXPECT_EQ(picker->emptyLine()->text(), emptyLitecoin);
}

}  // namespace
}  // namespace kesto::test
