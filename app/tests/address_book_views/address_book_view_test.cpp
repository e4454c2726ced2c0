/*
 * Drives the address book screen through its own widgets and checks each outcome where it lands:
 * in the rows and result lines, in the model, and often in the saved file. Each test gets a fresh
 * fixture, fills the model before or after building the view on it, then sends keys and clicks or
 * triggers the row's actions. The form helpers and the row lookups read the current view, so
 * showScreen has to run first. Tests that read the focus wait for an active window beforehand,
 * since Qt reports no focus widget without one. Failure tests obstruct the book's folder or cap
 * the file size, then check that neither the model nor the list changed.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "address_book_views/address_book_view.h"
#include "address_book_views/address_row.h"
#include "address_book_views/name_field.h"
#include "address_book_views/picker_row.h"
#include "address_book_views/rename_address_sheet.h"
#include "address_book_views/saved_address_picker.h"
#include "components/address_text.h"
#include "components/copy_button.h"
#include "components/elided_label.h"
#include "components/field.h"
#include "components/network_choice.h"
#include "components/result_line.h"
#include "support/accessible_events.h"
#include "support/accessible_texts.h"
#include "support/file_size_limit.h"
#include "view_fixture.h"

// The Address Book section, used as a user does: add, search, copy, rename, delete.

namespace kesto::test {

namespace {

using Names = std::vector<QString>;

// The view stays null until showScreen is called, and the helpers below dereference it. Building
// it late lets a test prepare the model or the file first.
class Screen : public ViewTest {
  protected:
    // Entries already in the model are listed at once; those added later have to arrive through
    // the view's own updates. A test picks which of the two it covers by calling add before or
    // after this.
    AddressBookView& showScreen() {
        view = std::make_unique<AddressBookView>(*model);
        view->resize(720, 900);
        view->show();
        return *view;
    }

    // The view was built on a reference to the model, so it goes before the base fixture tears
    // down. Left to the unique_ptr member, it would live on until the fixture's destructor, after
    // TearDown.
    void TearDown() override {
        view.reset();
        ViewTest::TearDown();
    }

    QLineEdit* nameEdit() const { return view->nameField()->field()->lineEdit(); }
    QLineEdit* addressEdit() const { return view->addressField()->lineEdit(); }

    // Clears each field before typing, because keyClicks inserts into what is already there. Keys
    // rather than setText take the text through the line edit's normal input handling.
    void type(const QString& name, const QString& address) {
        nameEdit()->clear();
        QTest::keyClicks(nameEdit(), name);
        addressEdit()->clear();
        QTest::keyClicks(addressEdit(), address);
    }

    // Names come in the order the view shows its rows, so one comparison checks the sorting, the
    // filtering and the count together.
    Names rowNames() const {
        Names names;
        for (const AddressRow* row : view->rows()) names.push_back(row->entry().name);
        return names;
    }

    // Exact, case-sensitive match among the rows now shown; a row hidden by a search is not found.
    // ADD_FAILURE is used because the fatal gtest macros need a function returning void.
    AddressRow* row(const QString& name) const {
        for (AddressRow* row : view->rows()) {
            if (row->entry().name == name) return row;
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }

    // Empty when the line shows no result. A comparison with an ActionResult therefore fails on a
    // missing result as well as on a wrong flag or sentence.
    static std::optional<ActionResult> resultOf(const ResultLine* line) { return line->result(); }

    // Finds the button by its visible caption, so the wording on the box is checked along the way.
    static QAbstractButton* buttonOf(const QMessageBox& box, const QString& text) {
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == text) return button;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    std::unique_ptr<AddressBookView> view;
};

TEST_F(Screen, AnEmptyBookHasNoSearchAndSaysNoneYet) {
    showScreen();
    EXPECT_FALSE(view->searchField()->isVisible());
    EXPECT_TRUE(view->emptyLine()->isVisible());
    EXPECT_EQ(view->emptyLine()->text(), QStringLiteral("None yet."));
    EXPECT_EQ(view->counter()->text(), QStringLiteral("0 of 200"));
    EXPECT_TRUE(view->rows().empty());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    // Litecoin is what a new form starts with; tests that don't touch the choice save under it.
    EXPECT_EQ(view->networkChoice()->network(), Network::litecoin);
    EXPECT_EQ(addressEdit()->placeholderText(), QStringLiteral("ltc1\u2026"));

    const auto labels = view->findChildren<QLabel*>();
    // The intro label is looked up by its text among all the labels, so this holds wherever in the
    // layout it stands.
    EXPECT_TRUE(std::ranges::any_of(labels, [](const QLabel* label) {
        return label->text() ==
               QStringLiteral(
                   "Addresses you pay often, saved under a name on this computer. Pick them from "
                   "Send and Withdraw; the review before signing shows the name next to the full "
                   "address.");
    }));
}

TEST_F(Screen, EnablesSaveOnlyForANameAValidAddressAndRoomInTheBook) {
    showScreen();
    struct Case {
        QString name;
        QString address;
        bool enabled;
        QString problem;  // empty: no caption
    };
    // Spaces and tabs around either field don't count, and a field of nothing but blanks counts as
    // empty. An empty field turns Save off without a caption; the caption is for text that was
    // typed and refused. In "hello", "h" and "e" belong to the Base58 alphabet and "l" doesn't, so
    // "l" is the character named.
    const Case cases[] = {
        {QStringLiteral("Shop"), segwitAddress, true, QStringLiteral("")},
        {QStringLiteral("  Shop\t"), QStringLiteral("  ") + legacyAddress + QStringLiteral(" "),
         true, QStringLiteral("")},
        {QStringLiteral(" \t "), segwitAddress, false, QStringLiteral("")},
        {QStringLiteral("Shop"), QStringLiteral(" \t "), false, QStringLiteral("")},
        {QStringLiteral("Shop"), QStringLiteral("hello"), false,
         QStringLiteral(
             "That isn't a Litecoin address this wallet can pay: invalid character \"l\"")},
        {QStringLiteral("Shop"), QStringLiteral("mwXn5Vhicdav8Av3KMokx4YNuHoGRKxtWs"), false,
         QStringLiteral(
             "That isn't a Litecoin address this wallet can pay: address is for a different "
             "network")},
    };
    // The cases share one form, so each also checks that the state left by the case before is
    // replaced.
    for (const Case& c : cases) {
        type(c.name, c.address);
        EXPECT_EQ(view->saveButton()->isEnabled(), c.enabled) << c.address.toStdString();
        EXPECT_EQ(view->problemCaption()->isVisible(), !c.problem.isEmpty())
            << c.address.toStdString();
        if (!c.problem.isEmpty()) {
            EXPECT_EQ(view->problemCaption()->text(), c.problem);
        }
    }

    // The book is filled while the screen is open, so the counter and the button have to follow
    // the model. The name and address typed next were accepted in the first case, which leaves the
    // full book as the reason Save stays off.
    fill(AddressBook::maxEntries);
    type(QStringLiteral("Shop"), segwitAddress);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->counter()->text(), QStringLiteral("200 of 200"));
}

TEST_F(Screen, AddsAnAddressThatThePickerThenOffers) {
    showScreen();
    view->networkChoice()->segment(Network::kesto)->click();
    // An upper-case address with a space before it, and a name with spaces around it: the checks
    // below expect the trimmed name and the address in its usual spelling.
    type(QStringLiteral("  Exchange "), QStringLiteral(" ") + segwitAddress.toUpper());
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);

    EXPECT_EQ(resultOf(view->addResultLine()),
              (ActionResult{true, QStringLiteral("Saved \u201cExchange\u201d.")}));
    EXPECT_EQ(nameEdit()->text(), QStringLiteral(""));
    EXPECT_EQ(addressEdit()->text(), QStringLiteral(""));
    // Saving empties the two text fields but keeps the chosen network, so several addresses of one
    // network can be entered in a row.
    EXPECT_EQ(view->networkChoice()->network(), Network::kesto);
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Exchange")}));
    EXPECT_EQ(view->counter()->text(), QStringLiteral("1 of 200"));
    EXPECT_TRUE(view->searchField()->isVisible());
    EXPECT_FALSE(view->emptyLine()->isVisible());

    // Fatal, because the next line takes a reference to the first entry.
    ASSERT_EQ(model->addressBook().entries.size(), 1u);
    const SavedAddress& saved = model->addressBook().entries[0];
    EXPECT_EQ(saved.address, segwitAddress);
    EXPECT_EQ(saved.network, Network::kesto);
    // The file has to hold what the model holds: an entry kept only in memory would pass the
    // checks above and be lost at the next start.
    EXPECT_EQ(bookInTheFile(), model->addressBook());

    // Starts empty, so if the picker never calls back, the comparison at the end fails.
    std::optional<SavedAddress> picked;
    // The picker is given KESTO alone as its network, so the entry appears only if it was saved
    // under the network chosen in the form.
    SavedAddressPicker picker(*model, {Network::kesto},
                              [&](const SavedAddress& entry) { picked = entry; });
    picker.show();
    // The first click opens the list; the rows are read after it.
    picker.click();
    ASSERT_EQ(picker.rows().size(), 1u);
    QTest::mouseClick(picker.rows().front(), Qt::LeftButton);
    EXPECT_EQ(picked, saved);
}

// A keyboard user saves with Space on "Save address", which the emptied form then turns off:
// the focus starts the next entry instead of jumping down the screen.
TEST_F(Screen, AfterSavingTheFocusStartsTheNextEntry) {
    showScreen();
    // Keyboard focus exists only in an active window; without this wait focusWidget could be null
    // and the last check would fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    type(QStringLiteral("Shop"), legacyAddress);
    view->saveButton()->setFocus();
    QTest::keyClick(view->saveButton(), Qt::Key_Space);
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Shop")}));
    // A widget that is disabled while focused loses the focus, and Qt by default passes it along
    // the tab order. Landing on the name field takes a deliberate move by the view.
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), nameEdit());
}

// A name too long for the row gives way: cut at its end, the tag and the buttons beside it
// in full, and the whole name still read out.
TEST_F(Screen, ALongNameIsCutToItsRowAndReadOutWhole) {
    // Sixty characters is the full length the name counter allows, and W is among the widest
    // letters, so this is close to the widest name a row has to cope with.
    const QString longest = QString(60, u'W');
    add(longest, legacyAddress);
    add(QStringLiteral("Shop"), segwitAddress);
    showScreen();
    view->resize(560, 900);
    // Lets pending layout work run before positions and cut texts are read.
    QCoreApplication::processEvents();
    // If the long name counted towards the minimum width, the window couldn't be narrowed to 560
    // and nothing would need cutting.
    EXPECT_LE(view->minimumSizeHint().width(), 560);
    for (const AddressRow* shown : view->rows()) {
        const ElidedLabel& name = *shown->nameLabel();
        SCOPED_TRACE(name.fullText().toStdString());
        if (name.fullText() == longest) {
            EXPECT_TRUE(name.text().endsWith(u'\u2026'));
        } else {
            // The short name is the control: a label that cut every name would fail here.
            EXPECT_EQ(name.text(), QStringLiteral("Shop"));
        }
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(shown->nameLabel());
        EXPECT_EQ(read->text(QAccessible::Name), name.fullText());
        for (const QWidget* button : std::initializer_list<const QWidget*>{
                 shown->copyButton(), shown->renameButton(), shown->deleteButton()}) {
            // Maps the button's right edge into the view's coordinates. A button 40 wide that
            // starts at x 500 ends at 540, within 560; one pushed out by the name would end beyond
            // the view's width.
            EXPECT_LE(button->mapTo(view.get(), QPoint(button->width(), 0)).x(), view->width());
        }
        // The address itself is the accessible name and the word "Address" only its description,
        // so a reader hears the whole address however it is drawn.
        QAccessibleInterface* address = QAccessible::queryAccessibleInterface(shown->addressText());
        EXPECT_EQ(address->text(QAccessible::Name), shown->entry().address);
        EXPECT_EQ(address->text(QAccessible::Description), QStringLiteral("Address"));
    }
}

TEST_F(Screen, AFailedAddKeepsWhatWasTyped) {
    add(QStringLiteral("Exchange"), segwitAddress);
    showScreen();
    // The same address in capitals is still a duplicate, and the refusal names the entry that
    // already has it.
    type(QStringLiteral("Again"), segwitAddress.toUpper());
    view->saveButton()->click();
    EXPECT_EQ(resultOf(view->addResultLine()),
              (ActionResult{
                  false, QStringLiteral(
                             "This Litecoin address is already saved as \u201cExchange\u201d.")}));
    EXPECT_EQ(nameEdit()->text(), QStringLiteral("Again"));
    // The field keeps the capitals as typed; the normalised spelling isn't written back into the
    // form.
    EXPECT_EQ(addressEdit()->text(), segwitAddress.toUpper());
    EXPECT_EQ(model->addressBook().entries.size(), 1u);

    // From here on saving fails at the file, after the form itself has accepted the input.
    blockTheBookFolder();
    type(QStringLiteral("Shop"), legacyAddress);
    view->saveButton()->click();
    EXPECT_EQ(resultOf(view->addResultLine()),
              (ActionResult{false, QStringLiteral("The address book's folder ") + bookFolder() +
                                       QStringLiteral(" couldn't be created.")}));
    // A failed write leaves the model at one entry too, so the list never shows an address that
    // the file doesn't hold.
    EXPECT_EQ(model->addressBook().entries.size(), 1u);
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Exchange")}));
}

TEST_F(Screen, ListsEveryNetworkByNameAndSearches) {
    add(QStringLiteral("shop 10"), legacyAddress, Network::litecoin);
    add(QStringLiteral("Shop 2"), scriptAddress, Network::kesto);
    add(QStringLiteral("Exchange"), segwitAddress, Network::kesto);
    showScreen();
    // Sorted without regard to case and with digits compared as numbers: 2 comes before 10. A
    // plain character comparison would put "shop 10" before "Shop 2", since "1" sorts before "2".
    // The entries were added in the reverse order, so insertion order can't pass either.
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Exchange"), QStringLiteral("Shop 2"),
                                 QStringLiteral("shop 10")}));

    const AddressRow* exchange = row(QStringLiteral("Exchange"));
    // The label block reads as one phrase with name, network and address, and each button names
    // its entry; otherwise a reader would meet the same "Copy", "Rename" and "Delete" on each row.
    EXPECT_EQ(exchange->labelBlock()->accessibleName(),
              QStringLiteral("Exchange, KESTO address ") + segwitAddress);
    EXPECT_EQ(exchange->addressText()->address(), segwitAddress);
    EXPECT_EQ(exchange->copyButton()->accessibleName(),
              QStringLiteral("Copy the address of Exchange"));
    EXPECT_EQ(exchange->renameButton()->accessibleName(), QStringLiteral("Rename Exchange"));
    EXPECT_EQ(exchange->deleteButton()->accessibleName(), QStringLiteral("Delete Exchange"));
    EXPECT_EQ(exchange->deleteButton()->toolTip(), QStringLiteral("Delete"));

    QTest::keyClicks(view->searchField(), QStringLiteral("SHOP"));
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Shop 2"), QStringLiteral("shop 10")}));
    // No name contains this text, so the match comes from the address, again without regard to
    // case.
    view->searchField()->setText(QStringLiteral("RibPeA"));
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("shop 10")}));
    // Recording starts just before the search that finds nothing, so announcements from the
    // earlier searches don't mix in.
    AccessibleEvents events;
    view->searchField()->setText(QStringLiteral("  nowhere "));
    EXPECT_EQ(rowNames(), Names{});
    // The sentence quotes the search as typed, outer spaces included.
    EXPECT_EQ(view->emptyLine()->text(),
              QStringLiteral("No saved address matches \u201c  nowhere \u201d."));
    // Said as it comes, wherever the focus is.
    EXPECT_EQ(
        events.heardFrom(view->emptyLine()),
        std::vector<QString>{QStringLiteral("No saved address matches \u201c  nowhere \u201d.")});
    // The counter measures the book against its limit, not the matches: it stays at 3 while no row
    // is shown.
    EXPECT_EQ(view->counter()->text(), QStringLiteral("3 of 200"));
    view->searchField()->clear();
    EXPECT_EQ(rowNames().size(), 3u);
    EXPECT_FALSE(view->emptyLine()->isVisible());
}

TEST_F(Screen, CopiesAnAddress) {
    add(QStringLiteral("Exchange"), segwitAddress);
    showScreen();
    QTest::mouseClick(row(QStringLiteral("Exchange"))->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), segwitAddress);
}

TEST_F(Screen, RenamesInASheet) {
    // Kept to build the expected entry below: a rename may change the name and nothing else, so
    // id, address, network and the rest are compared too.
    const SavedAddress shop = add(QStringLiteral("Shop"), legacyAddress);
    showScreen();
    QTest::mouseClick(row(QStringLiteral("Shop"))->renameButton(), Qt::LeftButton);
    RenameAddressSheet* sheet = view->renameSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->width(), 460);
    QLineEdit* edit = sheet->nameField()->field()->lineEdit();
    EXPECT_EQ(edit->text(), QStringLiteral("Shop"));
    EXPECT_EQ(sheet->nameField()->counter()->text(), QStringLiteral("4 of 60 characters"));

    edit->setText(QStringLiteral("  \t"));
    EXPECT_FALSE(sheet->renameButton()->isEnabled());
    // Return must obey the same rule as the button: with a blank name it neither renames nor
    // closes the sheet.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());

    edit->setText(QStringLiteral(" Corner shop "));
    QTest::keyClick(edit, Qt::Key_Return);
    // The sheet is read after it has closed, so it has to outlive the key press that closes it,
    // while the view already reports no open sheet.
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(view->renameSheet(), nullptr);
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Corner shop")}));
    SavedAddress renamed = shop;
    renamed.name = QStringLiteral("Corner shop");
    EXPECT_EQ(model->addressBook().entries, (std::vector<SavedAddress>{renamed}));
    EXPECT_EQ(bookInTheFile(), model->addressBook());
}

TEST_F(Screen, EscapeAndCancelLeaveTheNameAlone) {
    add(QStringLiteral("Shop"), legacyAddress);
    showScreen();
    // Both ways out run against one screen, so the second pass also shows that the sheet can be
    // opened again after it was dismissed.
    for (const bool escape : {true, false}) {
        row(QStringLiteral("Shop"))->renameButton()->click();
        RenameAddressSheet* sheet = view->renameSheet();
        ASSERT_NE(sheet, nullptr);
        // The name has to differ from the saved one, or a dismissal that saved by mistake would go
        // unnoticed.
        sheet->nameField()->setName(QStringLiteral("Other"));
        if (escape) {
            QTest::keyClick(sheet->nameField()->field()->lineEdit(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        }
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(view->renameSheet(), nullptr);
    }
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Shop")}));
}

TEST_F(Screen, ReturnOnAFocusedCancelStillRenames) {
    add(QStringLiteral("Shop"), legacyAddress);
    showScreen();
    row(QStringLiteral("Shop"))->renameButton()->click();
    RenameAddressSheet* sheet = view->renameSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->nameField()->setName(QStringLiteral("Other"));
    // In a QDialog a focused push button is normally pressed by Return. The sheet keeps Return for
    // renaming even here, so Cancel takes Escape, a click or Space.
    sheet->cancelButton()->setFocus();
    QTest::keyClick(sheet->cancelButton(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Other")}));
}

TEST_F(Screen, RenamingAnEntryDeletedMeanwhileKeepsTheSheetOpen) {
    const SavedAddress shop = add(QStringLiteral("Shop"), legacyAddress);
    showScreen();
    // The menu's actions are reached by position: 0 opens the rename sheet and 1 asks for the
    // delete. Reordering the menu breaks the tests that count on this.
    row(QStringLiteral("Shop"))->contextMenu()->actions().at(0)->trigger();
    RenameAddressSheet* sheet = view->renameSheet();
    ASSERT_NE(sheet, nullptr);
    // Removes the entry through the model while the sheet is open, as a change made elsewhere
    // would.
    model->deleteSavedAddress(shop.id);
    sheet->nameField()->setName(QStringLiteral("Other"));
    sheet->renameButton()->click();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(
        sheet->resultLine()->result(),
        (ActionResult{false, QStringLiteral("That address is no longer in the address book.")}));
    // A rename must not bring the deleted entry back.
    EXPECT_TRUE(model->addressBook().entries.empty());
}

TEST_F(Screen, DeletesOnlyAfterTheConfirmation) {
    add(QStringLiteral("Shop"), legacyAddress);
    const SavedAddress exchange = add(QStringLiteral("Exchange"), segwitAddress);
    showScreen();

    QTest::mouseClick(row(QStringLiteral("Shop"))->deleteButton(), Qt::LeftButton);
    QMessageBox* confirmation = view->deleteConfirmation();
    ASSERT_NE(confirmation, nullptr);
    ASSERT_TRUE(confirmation->isVisible());
    EXPECT_EQ(confirmation->text(), QStringLiteral("Delete \u201cShop\u201d?"));
    EXPECT_EQ(
        confirmation->informativeText(),
        QStringLiteral("Shop will be removed from your address book. Payments already made aren't "
                       "affected."));
    // Escape dismisses the box without deleting; the view then has to forget it, so that the next
    // request opens a new one.
    QTest::keyClick(confirmation, Qt::Key_Escape);
    EXPECT_FALSE(confirmation->isVisible());
    EXPECT_EQ(view->deleteConfirmation(), nullptr);
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Exchange"), QStringLiteral("Shop")}));

    row(QStringLiteral("Shop"))->contextMenu()->actions().at(1)->trigger();
    confirmation = view->deleteConfirmation();
    ASSERT_NE(confirmation, nullptr);
    QTest::mouseClick(buttonOf(*confirmation, QStringLiteral("Delete")), Qt::LeftButton);
    EXPECT_EQ(view->deleteConfirmation(), nullptr);
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Exchange")}));
    // The other entry has to survive unchanged in all its fields, not just by name.
    EXPECT_EQ(model->addressBook().entries, (std::vector<SavedAddress>{exchange}));
    EXPECT_EQ(bookInTheFile(), model->addressBook());
    EXPECT_EQ(view->counter()->text(), QStringLiteral("1 of 200"));
}

// The safe answer is the default: Return cancels wherever the focus is, and only a press of
// "Delete" itself (a click, or Space on it) deletes.
TEST_F(Screen, ReturnInTheConfirmationCancelsWhereverTheFocusIs) {
    add(QStringLiteral("Shop"), legacyAddress);
    showScreen();
    // The first pass keeps the focus the box opens with, the second moves it to Delete. In both,
    // Return must leave the entry in place, so the second pass can reuse it.
    for (const bool focusOnDelete : {false, true}) {
        SCOPED_TRACE(focusOnDelete ? "focus on Delete" : "focus as opened");
        row(QStringLiteral("Shop"))->deleteButton()->click();
        QMessageBox* confirmation = view->deleteConfirmation();
        ASSERT_NE(confirmation, nullptr);
        // The box is a window of its own and needs its own wait before the focus can be read.
        ASSERT_TRUE(QTest::qWaitForWindowActive(confirmation));
        QAbstractButton* cancel = confirmation->escapeButton();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(confirmation->defaultButton(), cancel);
        EXPECT_EQ(QApplication::focusWidget(), cancel);
        QAbstractButton* remove = buttonOf(*confirmation, QStringLiteral("Delete"));
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(confirmation->buttonRole(remove), QMessageBox::DestructiveRole);
        if (focusOnDelete) remove->setFocus();
        // Sent to whichever widget has the focus, as a real key press would be. On the second pass
        // that is Delete, which a message box would normally press on Return.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(view->deleteConfirmation(), nullptr);
        EXPECT_EQ(rowNames(), (Names{QStringLiteral("Shop")}));
    }

    row(QStringLiteral("Shop"))->deleteButton()->click();
    QMessageBox* confirmation = view->deleteConfirmation();
    ASSERT_NE(confirmation, nullptr);
    QAbstractButton* remove = buttonOf(*confirmation, QStringLiteral("Delete"));
    remove->setFocus();
    // Space presses the focused button itself, so this is the keyboard's way to delete.
    QTest::keyClick(remove, Qt::Key_Space);
    EXPECT_EQ(view->deleteConfirmation(), nullptr);
    EXPECT_TRUE(model->addressBook().entries.empty());
    EXPECT_EQ(view->emptyLine()->text(), QStringLiteral("None yet."));
}

TEST_F(Screen, AFailedDeleteShowsItsSentenceAndTheNextDeleteClearsIt) {
    const SavedAddress shop = add(QStringLiteral("Shop"), legacyAddress);
    showScreen();
    blockTheBookFolder();
    // Calls the delete directly, without the confirmation, to reach the write failure at once.
    view->deleteEntry(shop);
    EXPECT_EQ(resultOf(view->listResultLine()),
              (ActionResult{false, QStringLiteral("The address book's folder ") + bookFolder() +
                                       QStringLiteral(" couldn't be created.")}));
    // The entry stays listed, because the book without it could not be written.
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Shop")}));

    // Deleting what is already gone still writes the book, and succeeds.
    removeBookFolder();
    // The new random id belongs to no entry in the book, so this delete removes nothing and only
    // its save matters.
    view->deleteEntry(SavedAddress{QUuid::createUuid(), QStringLiteral("Gone"), segwitAddress,
                                   Network::litecoin, QDateTime::currentDateTimeUtc()});
    // A delete that succeeds leaves no sentence of its own; it just takes the earlier failure
    // away.
    EXPECT_EQ(resultOf(view->listResultLine()), std::nullopt);
    EXPECT_EQ(bookInTheFile(), model->addressBook());
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Shop")}));
}

// The file a user had, but that this version can't read, loads as an empty book: the first
// address saved must not wipe it out.
// On a full disk the book in the file stays whole, and the screen says the address wasn't
// saved instead of "Saved".
TEST_F(Screen, AFullDiskKeepsTheBookAndSaysTheAddressWasNotSaved) {
    add(QStringLiteral("Exchange"), segwitAddress);
    // Reads the raw bytes, so the later comparison catches even a rewrite with the same meaning. A
    // file that can't be opened reads as empty.
    const auto fileText = [] {
        QFile file(AddressBook::fileURL());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = fileText();
    showScreen();
    type(QStringLiteral("Shop"), legacyAddress);
    {
        // The limit is the size of the present file. A book with a second entry is longer, so
        // writing it runs into the limit and fails with the system's "File too large". The block
        // ends the limit before the second attempt.
        const FileSizeLimit full(static_cast<rlim_t>(before.size()));
        view->saveButton()->click();
    }
    EXPECT_EQ(resultOf(view->addResultLine()),
              (ActionResult{
                  false, QStringLiteral("The address book couldn't be saved: File too large.")}));
    EXPECT_EQ(nameEdit()->text(), QStringLiteral("Shop"));
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Exchange")}));
    EXPECT_EQ(fileText(), before);
    // Hidden files are listed too, so a partly written temporary file left in the folder would
    // show up here.
    EXPECT_EQ(QDir(bookFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("address-book.json")});

    // Nothing is typed again: the form still holds the refused entry, so pressing Save once more
    // is enough when there is room.
    view->saveButton()->click();
    EXPECT_EQ(resultOf(view->addResultLine()),
              (ActionResult{true, QStringLiteral("Saved \u201cShop\u201d.")}));
    EXPECT_EQ(bookInTheFile(), model->addressBook());
}

TEST_F(Screen, KeepsAnUnreadableFileWhenTheFirstAddressIsSaved) {
    // Well-formed JSON whose entry has a name but no address, so it parses as JSON yet can't be
    // loaded as a book.
    const QByteArray unreadable = R"({"entries": [{"name": "From a newer version"}]})";
    // Nothing has been saved in this test yet, so the folder may not exist, and opening a file
    // doesn't create it.
    ASSERT_TRUE(QDir().mkpath(bookFolder()));
    {
        // The block closes the file, which flushes it to disk before the model is started again.
        QFile file(AddressBook::fileURL());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(unreadable);
    }
    // Makes the model load the file just written. It comes before showScreen because the view is
    // bound to the model it was built on.
    restartModel();
    showScreen();
    EXPECT_EQ(view->emptyLine()->text(), QStringLiteral("None yet."));

    type(QStringLiteral("Shop"), legacyAddress);
    view->saveButton()->click();
    EXPECT_EQ(bookInTheFile(), model->addressBook());
    // The old content moves aside under the same name with an added suffix, byte for byte, and the
    // new book takes its place.
    QFile kept(AddressBook::fileURL() + QStringLiteral(".unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), unreadable);
}

// Two entries of one id in the file: deleting one leaves the other.
TEST_F(Screen, DeletesOneOfTwoEntriesThatCameWithTheSameId) {
    const SavedAddress shop = add(QStringLiteral("Shop"), legacyAddress);
    add(QStringLiteral("Exchange"), segwitAddress);
    AddressBook book = model->addressBook();
    // Works on a copy of the book. The ids clash only if Shop is the first entry, as it was added.
    book.entries[1].id = shop.id;
    book.save(AddressBook::fileURL());
    // The edited copy went straight to the file, so the running model doesn't know it until it
    // loads again.
    restartModel();
    showScreen();
    ASSERT_EQ(rowNames(), (Names{QStringLiteral("Exchange"), QStringLiteral("Shop")}));

    row(QStringLiteral("Shop"))->deleteButton()->click();
    ASSERT_NE(view->deleteConfirmation(), nullptr);
    // Matching by id alone would remove both entries or could take the wrong one; Exchange has to
    // remain.
    buttonOf(*view->deleteConfirmation(), QStringLiteral("Delete"))->click();
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("Exchange")}));
    EXPECT_EQ(bookInTheFile(), model->addressBook());
}

TEST_F(Screen, FollowsChangesMadeElsewhere) {
    showScreen();
    // Added after the screen opened and not through its form, so the row, the counter and the
    // search field appear only if the view listens to the model.
    add(QStringLiteral("From the send form"), legacyAddress);
    EXPECT_EQ(rowNames(), (Names{QStringLiteral("From the send form")}));
    EXPECT_EQ(view->counter()->text(), QStringLiteral("1 of 200"));
    EXPECT_TRUE(view->searchField()->isVisible());
}

// After a delete the keyboard stays in the list: on the row that took the deleted one's place,
// the one above when it was the last, and on the search once the list is empty.
TEST_F(Screen, AfterADeleteTheKeyboardStaysInTheList) {
    add(QStringLiteral("Shop"), legacyAddress);
    add(QStringLiteral("Exchange"), segwitAddress);
    // A third, different address, since the book refuses one it already holds for the same
    // network.
    add(QStringLiteral("Mine"), QStringLiteral("ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck"));
    showScreen();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // The order is taken from the screen, so the steps below speak of positions, not of particular
    // names.
    const Names before = rowNames();
    ASSERT_EQ(before.size(), 3u);

    // Deletes with the keyboard alone, from the row's button to the box's Delete. An ASSERT in
    // here leaves only the lambda, not the test.
    const auto deleteWithKeys = [&](const QString& name) {
        QPushButton* button = row(name)->deleteButton();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QMessageBox* confirmation = view->deleteConfirmation();
        ASSERT_NE(confirmation, nullptr);
        QAbstractButton* confirm = buttonOf(*confirmation, QStringLiteral("Delete"));
        confirm->setFocus();
        QTest::keyClick(confirm, Qt::Key_Space);
        ASSERT_EQ(view->deleteConfirmation(), nullptr);
        // Closing the box has to give the activation back to the view before the focus can be
        // checked.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    };

    // Sorted by name the rows are Exchange, Mine, Shop. Deleting Mine moves the focus to Shop,
    // which took its place; deleting Shop, then the last, moves it up to Exchange.
    deleteWithKeys(before[1]);
    ASSERT_EQ(rowNames(), (Names{before[0], before[2]}));
    EXPECT_EQ(QApplication::focusWidget(), row(before[2])->deleteButton());
    deleteWithKeys(before[2]);
    EXPECT_EQ(QApplication::focusWidget(), row(before[0])->deleteButton());
    deleteWithKeys(before[0]);
    EXPECT_TRUE(view->rows().empty());
    // With no rows left, this asks only that some widget inside the view has the focus; no focus
    // at all would fail too.
    EXPECT_TRUE(view->isAncestorOf(QApplication::focusWidget()));
}

// 'Saved "…".' speaks of an entry: once that entry is deleted, here or elsewhere, it goes.
TEST_F(Screen, TheSavedLineGoesWithTheEntryItNames) {
    add(QStringLiteral("Shop"), legacyAddress);
    showScreen();
    type(QStringLiteral("Me on KESTO"), segwitAddress);
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    // Fatal, because the next line reads the message out of the optional.
    ASSERT_TRUE(resultOf(view->addResultLine()));
    EXPECT_EQ(resultOf(view->addResultLine())->message,
              QStringLiteral("Saved \u201cMe on KESTO\u201d."));

    // Another entry's delete leaves it.
    row(QStringLiteral("Shop"))->deleteButton()->click();
    QMessageBox* confirmation = view->deleteConfirmation();
    ASSERT_NE(confirmation, nullptr);
    QTest::mouseClick(buttonOf(*confirmation, QStringLiteral("Delete")), Qt::LeftButton);
    // Clearing the line after just any delete would be wrong: it names the new entry, which is
    // still there.
    EXPECT_TRUE(view->addResultLine()->isVisible());

    row(QStringLiteral("Me on KESTO"))->deleteButton()->click();
    // Each request opens a new box, so the pointer is fetched again and not reused.
    confirmation = view->deleteConfirmation();
    ASSERT_NE(confirmation, nullptr);
    QTest::mouseClick(buttonOf(*confirmation, QStringLiteral("Delete")), Qt::LeftButton);
    EXPECT_FALSE(resultOf(view->addResultLine()));
    EXPECT_FALSE(view->addResultLine()->isVisible());
    // Checks the accessible texts as well, since a line that is merely hidden or emptied on screen
    // could still be read out.
    EXPECT_FALSE(readsAloud(*view, QStringLiteral("Saved \u201cMe on KESTO\u201d.")));
}

// "For" is one of two: a screen reader meets two radio buttons, and toggling one chooses it.
TEST_F(Screen, TheNetworkChoiceIsTwoRadioButtons) {
    showScreen();
    NetworkChoice* choice = view->networkChoice();
    QAccessibleInterface* kesto =
        QAccessible::queryAccessibleInterface(choice->segment(Network::kesto));
    QAccessibleInterface* litecoin =
        QAccessible::queryAccessibleInterface(choice->segment(Network::litecoin));
    ASSERT_NE(kesto, nullptr);
    ASSERT_NE(litecoin, nullptr);
    EXPECT_EQ(kesto->role(), QAccessible::RadioButton);
    EXPECT_EQ(litecoin->role(), QAccessible::RadioButton);
    EXPECT_TRUE(litecoin->state().checked);
    ASSERT_NE(kesto->actionInterface(), nullptr);
    // Acts through the accessibility interface as a screen reader does, with no mouse or key
    // event, so the choice has to follow the button's state and not just clicks.
    kesto->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(choice->network(), Network::kesto);
    EXPECT_TRUE(kesto->state().checked);
    EXPECT_FALSE(litecoin->state().checked);
    // Toggling the chosen one again leaves it chosen.
    kesto->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // A plain toggle would switch it off and leave no network chosen; one of the two has to stay
    // checked.
    EXPECT_EQ(choice->network(), Network::kesto);
}

}  // namespace
}  // namespace kesto::test
