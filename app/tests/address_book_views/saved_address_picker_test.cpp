/*
 * Works the saved-address picker as a user would: a click or Space opens the popover, typing in
 * its search field rebuilds the rows, and a click or a key picks one. The entry picked reaches the
 * fixture through the callback given to the picker and is kept in `picked`, where the tests
 * compare it. Some tests need only the picker; those about focus place it in a window beside
 * another field and wait for that window to be active. Rows are fetched from the picker anew after
 * each change, since a search or a change of the book replaces them.
 */
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "address_book_views/picker_row.h"
#include "address_book_views/saved_address_label.h"
#include "address_book_views/saved_address_picker.h"
#include "components/elided_label.h"
#include "components/network_tag.h"
#include "components/popover.h"
#include "services/core_client/wallet_core.h"
#include "support/accessible_events.h"
#include "support/appearance.h"
#include "view_fixture.h"

// The saved-address picker, opened, searched and picked from as a user does.

namespace kesto::test {

namespace {

// Offers two set-ups, the picker alone with makePicker or inside a host window with placePicker,
// and two views of its rows: the names it holds and the names that can really be seen.
class Picker : public ViewTest {
  protected:
    // The callback writes to the fixture, which outlives the picker. `picked` isn't cleared here,
    // so a test that picks more than once has to reset it between picks.
    SavedAddressPicker& makePicker(std::set<Network> networks) {
        picker = std::make_unique<SavedAddressPicker>(
            *model, std::move(networks), [this](const SavedAddress& entry) { picked = entry; });
        picker->show();
        return *picker;
    }

    // A click on the button of an open picker closes it, so this is for a closed one. A failed
    // ASSERT leaves only this function; the test that called it goes on.
    void open() {
        QTest::mouseClick(picker.get(), Qt::LeftButton);
        ASSERT_TRUE(picker->showing());
    }

    // Reads the entries behind the rows in their order, whether or not they are in view. Use
    // shownNames to check what is on screen.
    std::vector<QString> rowNames() const {
        std::vector<QString> names;
        for (const PickerRow* row : picker->rows()) names.push_back(row->entry().name);
        return names;
    }

    // The picker in a window beside a field, as the send forms place it.
    SavedAddressPicker& placePicker(std::set<Network> networks) {
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        besideField = new QLineEdit(host.get());
        layout->addWidget(besideField);
        picker = std::make_unique<SavedAddressPicker>(
            *model, std::move(networks), [this](const SavedAddress& entry) { picked = entry; },
            host.get());
        layout->addWidget(picker.get());
        host->show();
        // Focus can only be followed in an active window, so the wait is part of the set-up.
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        return *picker;
    }

    // The names of the rows a user sees: shown inside the popover, at the height they need.
    std::vector<QString> shownNames() const {
        std::vector<QString> names;
        for (const PickerRow* row : picker->rows()) {
            // The row's rectangle in the popover's coordinates, so that rows scrolled out or lying
            // beyond its edge drop out below.
            const QRect inPopover(row->mapTo(picker->popover(), QPoint(0, 0)), row->size());
            // A row may count as visible to Qt and still show nothing: squeezed below the height
            // it needs, or clipped away by the widgets around it. Each condition rules out one
            // such case.
            if (row->isVisible() && row->height() >= row->sizeHint().height() &&
                !row->visibleRegion().isEmpty() && picker->popover()->rect().contains(inPopover)) {
                // Takes the text as drawn, so a name cut with an ellipsis would come back cut. The
                // tests that use this keep their names short.
                names.push_back(row->label()->nameLabel()->text());
            }
        }
        return names;
    }

    // Clicks the popover where `row` shows, as the mouse does: whatever is there gets it.
    void clickWhereItShows(const PickerRow& row) {
        Popover* popover = picker->popover();
        const QPoint point = row.mapTo(popover, row.rect().center());
        // childAt gives the innermost widget at the point, which may be a label within the row or
        // something lying over it. The click goes there, with the point mapped to that widget.
        QWidget* there = popover->childAt(point);
        ASSERT_NE(there, nullptr);
        QTest::mouseClick(there, Qt::LeftButton, {}, there->mapFrom(popover, point));
    }

    // The picker may be a child of the host, which would delete it too, so it goes first. Both go
    // before the base fixture, as the picker was built on `*model`.
    void TearDown() override {
        picker.reset();
        host.reset();
        ViewTest::TearDown();
    }

    std::unique_ptr<QWidget> host;
    // Owned by the host and set only by placePicker; null in tests that use makePicker.
    QLineEdit* besideField = nullptr;
    std::unique_ptr<SavedAddressPicker> picker;
    // Empty until a row is picked, which is how tests tell that closing the popover picked
    // nothing.
    std::optional<SavedAddress> picked;
};

// Every interface under `root`, depth first.
void collect(QAccessibleInterface* root, std::vector<QAccessibleInterface*>& found) {
    // The root itself isn't added, and a null child is passed over, so the caller gets only
    // interfaces it can query.
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child == nullptr) continue;
        found.push_back(child);
        collect(child, found);
    }
}

using Names = std::vector<QString>;

// The line for a picker that allows both networks, which names neither. The next one is for a
// picker limited to Litecoin.
const QString emptyBoth = QStringLiteral(
    "No saved addresses yet. Enter one above and choose Save address\u2026, or add one in "
    "Address Book.");
const QString emptyLitecoin = QStringLiteral(
    "No saved Litecoin addresses yet. Enter one above and choose Save address\u2026, or add "
    "one in Address Book.");

TEST_F(Picker, IsALinkToThePopover) {
    makePicker({Network::litecoin});
    EXPECT_EQ(picker->text(), QStringLiteral("Saved addresses"));
    EXPECT_EQ(picker->toolTip(), QStringLiteral("Pick an address from your address book"));
    EXPECT_EQ(picker->accessibleDescription(),
              QStringLiteral("Shows your saved addresses to pick from"));
    EXPECT_FALSE(picker->showing());
    open();
    EXPECT_EQ(picker->searchField()->placeholderText(),
              QStringLiteral("Search by name or address"));
    EXPECT_EQ(picker->searchField()->accessibleName(), QStringLiteral("Search saved addresses"));
    EXPECT_EQ(picker->popover()->width(), 360);
    // The popover may not open higher than the top edge of the button it belongs to.
    EXPECT_GE(picker->popover()->geometry().top(), picker->mapToGlobal(QPoint(0, 0)).y());
}

// The fault mended: the address-book glyph beside "Saved addresses" kept the theme's dark grey,
// dark on a dark window.
TEST_F(Picker, TheGlyphBesideSavedAddressesIsDrawnInTheButtonsTextColour) {
    const AppearanceTest appearance;
    for (const Appearance shown : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(shown == Appearance::dark ? "dark" : "light");
        useAppearance(shown);
        // Made anew in each round, after the appearance is set, so the glyph is drawn from the
        // start under the palette being checked.
        SavedAddressPicker& shownPicker = makePicker({Network::kesto});
        shownPicker.resize(shownPicker.sizeHint());
        const QImage drawn = grabbed(shownPicker);
        const QRgb text = shownPicker.palette().color(QPalette::ButtonText).rgb() & RGB_MASK;
        // Only the strip at the left is counted, the icon's width and 8 pixels more, so that the
        // words further right, which share the colour, can't pass for the glyph. An icon 16 wide
        // gives a strip of 24.
        const QRect glyph(0, 0, shownPicker.iconSize().width() + 8, drawn.height());
        // Edges of the glyph are blended with the background, so a number of exact matches is
        // asked for and not a full shape.
        EXPECT_GT(pixelsOf(drawn.copy(glyph), text), 10);
        EXPECT_GE(contrastRatio(text, shownPicker.palette().color(QPalette::Window).rgb()), 3.0);
    }
}

TEST_F(Picker, SaysWhenThereIsNothingToPick) {
    // The book isn't empty, but its one entry is for KESTO, so a Litecoin picker still has nothing
    // to list.
    const SavedAddress bridge = add(QStringLiteral("Bridge"), segwitAddress, Network::kesto);
    makePicker({Network::litecoin});
    open();
    EXPECT_TRUE(picker->rows().empty());
    EXPECT_EQ(picker->emptyLine()->text(), emptyLitecoin);
    // A query of spaces is no search: still the "no saved" form.
    QTest::keyClicks(picker->searchField(), QStringLiteral(" \t "));
    EXPECT_EQ(picker->emptyLine()->text(), emptyLitecoin);
    // Bridge exists, but on a network this picker doesn't allow, so it counts as not found. The
    // message quotes the query just as typed, with its spaces.
    picker->searchField()->setText(QStringLiteral("  Bridge "));
    EXPECT_TRUE(picker->rows().empty());
    EXPECT_EQ(picker->emptyLine()->text(),
              QStringLiteral("No saved address matches \u201c  Bridge \u201d."));

    // The entry has to go first: a picker that allows both networks would list it, and the empty
    // line wouldn't show.
    model->deleteSavedAddress(bridge.id);
    makePicker({Network::litecoin, Network::kesto});
    open();
    EXPECT_EQ(picker->emptyLine()->text(), emptyBoth);
}

TEST_F(Picker, ListsTheAllowedNetworksByNameAndSearches) {
    add(QStringLiteral("Shop 10"), legacyAddress);
    add(QStringLiteral("shop 2"), scriptAddress);
    add(QStringLiteral("Bridge"), segwitAddress, Network::kesto);
    add(QStringLiteral("Exchange"), segwitAddress, Network::litecoin);
    makePicker({Network::litecoin});
    open();
    // The order ignores case and reads digits as numbers: "shop 2" comes before "Shop 10", where a
    // plain comparison of characters would put "Shop 10" first. Bridge is left out for its
    // network.
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Exchange"), QStringLiteral("shop 2"),
                                 QStringLiteral("Shop 10")}));
    EXPECT_FALSE(picker->emptyLine()->isVisible());

    const PickerRow* first = picker->rows().front();
    EXPECT_EQ(first->accessibleName(),
              QStringLiteral("Exchange, Litecoin address ") + segwitAddress);
    EXPECT_EQ(first->accessibleDescription(), QStringLiteral("Uses this address"));

    QTest::keyClicks(picker->searchField(), QStringLiteral("SHOP"));
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("shop 2"), QStringLiteral("Shop 10")}));
    // A piece from inside the address, without its start, finds the entry too.
    picker->searchField()->setText(QStringLiteral("hdhvrwe6"));
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Exchange")}));
    // A search looks only among the allowed networks, so the exact name of the KESTO entry finds
    // nothing.
    picker->searchField()->setText(QStringLiteral("Bridge"));
    EXPECT_EQ(rowNames(), Names{});
    // Blanks count as no search, so the three Litecoin entries come back.
    picker->searchField()->setText(QStringLiteral(" \t"));
    EXPECT_EQ(rowNames().size(), 3u);
}

TEST_F(Picker, HandsThePickedEntryOverClosesAndStartsAfreshNextTime) {
    add(QStringLiteral("Shop"), legacyAddress);
    const SavedAddress exchange = add(QStringLiteral("Exchange"), segwitAddress);
    makePicker({Network::litecoin, Network::kesto});
    open();
    QTest::keyClicks(picker->searchField(), QStringLiteral("exch"));
    ASSERT_EQ(picker->rows().size(), 1u);
    QTest::mouseClick(picker->rows().front(), Qt::LeftButton);

    // `picked` is optional, so this fails as well if the callback was never called.
    EXPECT_EQ(picked, exchange);
    EXPECT_FALSE(picker->showing());
    open();
    // A pick ends the search: the next opening has an empty query and lists both entries again.
    EXPECT_EQ(picker->query(), QStringLiteral(""));
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Exchange"), QStringLiteral("Shop")}));
}

// Escape is the other way out. Without a pick the query stays, so a user who closes the popover by
// mistake finds the search as it was.
TEST_F(Picker, KeepsTheQueryWhenClosedWithoutAPick) {
    add(QStringLiteral("Shop"), legacyAddress);
    makePicker({Network::litecoin});
    open();
    QTest::keyClicks(picker->searchField(), QStringLiteral("sh"));
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(picker->showing());
    EXPECT_FALSE(picked);
    open();
    EXPECT_EQ(picker->query(), QStringLiteral("sh"));
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Shop")}));
}

// The popover stays open throughout, so the rows and the empty line have to follow the model by
// themselves, with no new opening or search.
TEST_F(Picker, FollowsTheBookWhileOpen) {
    makePicker({Network::litecoin});
    open();
    const SavedAddress shop = add(QStringLiteral("Shop"), legacyAddress);
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Shop")}));
    model->deleteSavedAddress(shop.id);
    EXPECT_EQ(rowNames(), Names{});
    EXPECT_EQ(picker->emptyLine()->text(), emptyLitecoin);
}

TEST_F(Picker, ShowsWhatASearchFindsWhileOpen) {
    add(QStringLiteral("Alice"), legacyAddress);
    add(QStringLiteral("Bob"), taprootAddress);
    const SavedAddress zoe = add(QStringLiteral("Zoe"), otherSegwitAddress);
    makePicker({Network::litecoin});
    open();
    EXPECT_EQ(shownNames(),
              (Names{QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Zoe")}));

    // Each step goes on from the query the last one left: "z", then nothing, "al", "alx" and "al"
    // again. A "\b" in the table means one press of Backspace.
    const struct {
        QString typed;
        Names shown;
        QString emptyLine;  // empty: none shown
    } steps[] = {
        {QStringLiteral("z"), {QStringLiteral("Zoe")}, QStringLiteral("")},
        {QStringLiteral("\b"),
         {QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Zoe")},
         QStringLiteral("")},
        {QStringLiteral("al"), {QStringLiteral("Alice")}, QStringLiteral("")},
        {QStringLiteral("x"), {}, QStringLiteral("No saved address matches \u201calx\u201d.")},
        {QStringLiteral("\b"), {QStringLiteral("Alice")}, QStringLiteral("")},
    };
    // Made after the popover is open, so that it hears only what the searches bring about.
    AccessibleEvents events;
    for (const auto& step : steps) {
        SCOPED_TRACE(picker->query().toStdString() + " then " + step.typed.toStdString());
        if (step.typed == QStringLiteral("\b")) {
            QTest::keyClick(picker->searchField(), Qt::Key_Backspace);
        } else {
            QTest::keyClicks(picker->searchField(), step.typed);
        }
        EXPECT_EQ(shownNames(), step.shown);
        QLabel* empty = picker->emptyLine();
        EXPECT_EQ(empty->isVisible(), !step.emptyLine.isEmpty());
        if (step.emptyLine.isEmpty()) continue;
        EXPECT_EQ(empty->text(), step.emptyLine);
        // A wrapped message needs its full height for the width it has, and the check after this
        // one makes sure that it also lies inside the popover.
        EXPECT_GE(empty->height(), empty->heightForWidth(empty->width()));
        EXPECT_TRUE(picker->popover()->rect().contains(
            QRect(empty->mapTo(picker->popover(), QPoint(0, 0)), empty->size())));
    }
    // What found nothing is said once, as it comes.
    EXPECT_EQ(events.heardFrom(picker->emptyLine()),
              std::vector<QString>{QStringLiteral("No saved address matches \u201calx\u201d.")});

    // Where the row shows, a click picks it.
    QTest::keyClick(picker->searchField(), Qt::Key_A, Qt::ControlModifier);
    // By now "al" is selected, so "z" replaces it. Typed without the selection it would make "alz"
    // and find nothing.
    QTest::keyClicks(picker->searchField(), QStringLiteral("z"));
    ASSERT_EQ(shownNames(), (Names{QStringLiteral("Zoe")}));
    clickWhereItShows(*picker->rows().front());
    EXPECT_EQ(picked, zoe);
    EXPECT_FALSE(picker->showing());
}

TEST_F(Picker, ShowsANameWholeWhereItFitsAndCutsOnlyALongerOne) {
    const QString longest = QString(60, u'W');
    for (const QString& name :
         {QStringLiteral("item 10"), QStringLiteral("a"), QStringLiteral("Shop 2"), longest}) {
        // The book refuses one address twice for the same network, so each short name gets the
        // address of a fresh key.
        add(name, name == longest ? legacyAddress : WalletCore::keyInfo(WalletCore::newKey()));
    }
    makePicker({Network::litecoin});
    open();
    ASSERT_EQ(picker->rows().size(), 4u);
    for (const PickerRow* row : picker->rows()) {
        const SavedAddressLabel& label = *row->label();
        const ElidedLabel& name = *label.nameLabel();
        SCOPED_TRACE(name.fullText().toStdString());
        // Told apart by the full text, as the text drawn is cut for just this row.
        if (name.fullText() == longest) {
            EXPECT_TRUE(name.text().endsWith(u'\u2026'));
            EXPECT_LT(name.text().size(), longest.size());
        } else {
            EXPECT_EQ(name.text(), name.fullText());
        }
        // The tag stays beside the name, inside the row.
        const QRect tag(label.networkTag()->mapTo(row, QPoint(0, 0)), label.networkTag()->size());
        EXPECT_TRUE(label.networkTag()->isVisible());
        // The name's width maps to the first pixel past it, so 1 is taken off to get its last one.
        // A name at 10 that is 100 wide ends at 109, and the tag may start at 110.
        EXPECT_GT(tag.left(), name.mapTo(row, QPoint(name.width(), 0)).x() - 1);
        EXPECT_LE(tag.right(), row->width() - 1);
    }
}

TEST_F(Picker, ThePopoverIsANamedWindowOfTheAccessibilityTree) {
    const SavedAddress exchange = add(QStringLiteral("Exchange"), segwitAddress);
    makePicker({Network::litecoin});
    open();
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    QAccessibleInterface* window = nullptr;
    // Looks among the direct children of the application, since a popover buried under another
    // element wouldn't be found there as a window.
    for (int i = 0; i < application->childCount(); ++i) {
        if (application->child(i)->object() == picker->popover()) window = application->child(i);
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Saved addresses"));

    // Collects the tree afresh at each call, because a search replaces the rows and their
    // interfaces. An empty description means that it isn't compared.
    const auto reads = [&](QAccessible::Role role, const QString& name,
                           const QString& description) {
        std::vector<QAccessibleInterface*> found;
        collect(window, found);
        // A row a search let go stays in the tree, out of view, until the event loop deletes it.
        return std::any_of(found.begin(), found.end(), [&](QAccessibleInterface* element) {
            return !element->state().invisible && element->role() == role &&
                   element->text(QAccessible::Name) == name &&
                   (description.isEmpty() ||
                    element->text(QAccessible::Description) == description);
        });
    };
    EXPECT_TRUE(reads(QAccessible::EditableText, QStringLiteral("Search saved addresses"),
                      QStringLiteral("")));
    const QString row = QStringLiteral("Exchange, Litecoin address ") + exchange.address;
    EXPECT_TRUE(reads(QAccessible::Button, row, QStringLiteral("Uses this address")));

    // What a search shows is what the tree holds.
    QTest::keyClicks(picker->searchField(), QStringLiteral("nothing"));
    // With the description left open, a visible button with this name fails the check whatever
    // else it says.
    EXPECT_FALSE(reads(QAccessible::Button, row, QStringLiteral("")));
    // The line that says so is an alert, said as it comes.
    EXPECT_TRUE(reads(QAccessible::AlertMessage,
                      QStringLiteral("No saved address matches \u201cnothing\u201d."),
                      QStringLiteral("")));
    picker->searchField()->clear();
    EXPECT_TRUE(reads(QAccessible::Button, row, QStringLiteral("Uses this address")));
}

TEST_F(Picker, ClosesOnAClickElsewhereAndGivesTheKeyboardBack) {
    const SavedAddress shop = add(QStringLiteral("Shop"), legacyAddress);
    placePicker({Network::litecoin});
    // The picker is focused and opened by Space, so that there is a clear place for the keyboard
    // to return to.
    picker->setFocus();
    QTest::keyClick(picker.get(), Qt::Key_Space);
    ASSERT_TRUE(picker->showing());
    ASSERT_TRUE(becomesActive(*picker->popover()));

    // Escape: closed, and the keyboard is back on the button.
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(picker->showing());
    // The host has to become active again before focus shows on the button, so this waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == picker.get(); }));

    // A click on the field beside it closes it without a pick, and the field gets the click.
    picker->click();
    ASSERT_TRUE(picker->showing());
    QTest::mouseClick(besideField, Qt::LeftButton);
    EXPECT_FALSE(picker->showing());
    EXPECT_FALSE(picked);

    // A click on its own button closes it rather than opening it again.
    picker->click();
    ASSERT_TRUE(picker->showing());
    // mouseClick sends a press and a release. If the press closed the popover and the release
    // opened it again, showing() would be true here.
    QTest::mouseClick(picker.get(), Qt::LeftButton);
    EXPECT_FALSE(picker->showing());

    // Tab from the search field reaches the row; Space picks it and the focus is back where
    // the user opened the picker.
    picker->setFocus();
    QTest::keyClick(picker.get(), Qt::Key_Space);
    ASSERT_TRUE(becomesActive(*picker->popover()));
    QTest::keyClick(picker->searchField(), Qt::Key_Tab);
    // An ASSERT, as the Space below goes to this row and would prove nothing about the keyboard if
    // Tab had landed elsewhere.
    ASSERT_EQ(QApplication::focusWidget(), picker->rows().front());
    QTest::keyClick(picker->rows().front(), Qt::Key_Space);
    EXPECT_EQ(picked, shop);
    EXPECT_FALSE(picker->showing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == picker.get(); }));
}

// Down leaves the search for the rows and walks them, Up walks back to the search; Return or
// keypad Enter picks the row that has the keyboard, or from the search the first row shown.
TEST_F(Picker, DownAndEnterPickFromTheKeyboard) {
    const SavedAddress exchange = add(QStringLiteral("Exchange"), segwitAddress);
    const SavedAddress shop = add(QStringLiteral("Shop"), legacyAddress);
    placePicker({Network::litecoin});
    // Each case gives the steps down and up, the key that picks and the entry expected. For 2 down
    // and 1 up the focus goes from the search to Exchange, to Shop and back to Exchange, which
    // Return picks.
    const struct {
        int downs;
        int ups;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        SavedAddress expected;
    } cases[] = {
        {0, 0, Qt::Key_Return, Qt::NoModifier, exchange},
        {1, 0, Qt::Key_Return, Qt::NoModifier, exchange},
        {2, 0, Qt::Key_Enter, Qt::KeypadModifier, shop},
        // Down stops at the last row.
        {5, 0, Qt::Key_Return, Qt::NoModifier, shop},
        {2, 1, Qt::Key_Return, Qt::NoModifier, exchange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.downs << " down, " << c.ups << " up");
        // The first two cases both expect Exchange, so a pick left from the round before could
        // hide one that never came.
        picked.reset();
        picker->setFocus();
        QTest::keyClick(picker.get(), Qt::Key_Space);
        ASSERT_TRUE(becomesActive(*picker->popover()));
        // The popover opens with the keyboard in the search field. The counts of the table start
        // from there, so the first Down reaches the first row.
        ASSERT_EQ(QApplication::focusWidget(), picker->searchField());
        ASSERT_EQ(rowNames(), (Names{QStringLiteral("Exchange"), QStringLiteral("Shop")}));
        // The focused widget is asked for again at each press, since every move hands the keyboard
        // to another one.
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        for (int i = 0; i < c.ups; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        if (c.downs > 0) {
            // After any Down the keyboard must be on one of the rows, even where an Up followed.
            // The entry picked below then tells which row it was.
            EXPECT_TRUE(std::find(picker->rows().begin(), picker->rows().end(),
                                  QApplication::focusWidget()) != picker->rows().end());
        }
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(picked, c.expected);
        EXPECT_FALSE(picker->showing());
    }

    // Up from the first row goes back to the search; Return with nothing found picks nothing.
    picked.reset();
    picker->setFocus();
    QTest::keyClick(picker.get(), Qt::Key_Space);
    ASSERT_TRUE(becomesActive(*picker->popover()));
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClicks(picker->searchField(), QStringLiteral("nothing like it"));
    ASSERT_TRUE(picker->rows().empty());
    // Return picks the first row shown, and here there is none, so the popover stays open for
    // another search.
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    EXPECT_FALSE(picked);
    EXPECT_TRUE(picker->showing());
}

}  // namespace
}  // namespace kesto::test
