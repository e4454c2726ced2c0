/*
 * Drives the save-address control and its form with clicks and key presses, on the model of the
 * shared fixture. Most tests make a control for one address and network, open its popover, type a
 * name and save, then compare what must agree: the line the control shows, the entries of the
 * model and, in some, the book read back from the file. The control follows both its address and
 * the book, so either one can flip it between the button and the saved line. Tests that check
 * focus first wait for the window to be active.
 */
#include <QAccessible>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "address_book_views/name_field.h"
#include "address_book_views/save_address_control.h"
#include "address_book_views/save_address_form.h"
#include "components/address_text.h"
#include "components/field.h"
#include "components/network_choice.h"
#include "components/popover.h"
#include "components/result_line.h"
#include "view_fixture.h"

// The save-address control beside a payment's address field, and its form.

namespace kesto::test {
namespace {

// Holds one control at a time, shown as a window of its own unless a test places it in a host.
// Making another replaces the one before.
class SaveControl : public ViewTest {
  protected:
    // The new control is finished before the assignment destroys the old one, so both exist on the
    // model for a moment. The reference returned lasts until the next call or until `control` is
    // reset.
    SaveAddressControl& makeControl(const QString& address, Network network) {
        control = std::make_unique<SaveAddressControl>(*model, address, network);
        control->show();
        return *control;
    }

    // Needs a control whose address can be saved, as the click goes to the button on show. The
    // checks are EXPECT and not ASSERT because gtest's ASSERT macros need a function that returns
    // void.
    SaveAddressForm& openForm() {
        EXPECT_TRUE(control->saveButton()->isVisible());
        QTest::mouseClick(control->saveButton(), Qt::LeftButton);
        EXPECT_TRUE(control->showing());
        return *control->form();
    }

    // Typing, Return and Escape are sent to this inner line edit, since QTest delivers keys to the
    // very widget it is given.
    static QLineEdit* nameEdit(SaveAddressForm& form) {
        return form.nameField()->field()->lineEdit();
    }

    // Gives an empty string both when there is no result yet and when the result is a success, so
    // a match with a message proves that the last save failed.
    static QString failureOf(SaveAddressForm& form) {
        const auto& result = form.resultLine()->result();
        return result && !result->ok ? result->message : QString();
    }

    // The control was built on `*model`, so it goes before the base fixture takes its own parts
    // down. Left to the destructor of this class, it would outlive the base TearDown.
    void TearDown() override {
        control.reset();
        ViewTest::TearDown();
    }

    std::unique_ptr<SaveAddressControl> control;
};

// Covers nothing typed, blanks only, a plain word and the first 30 characters of a real address.
// Both the button and the saved line stay hidden, so the control neither offers nor claims
// anything.
TEST_F(SaveControl, ShowsNothingForAnEmptyOrInvalidAddress) {
    for (const QString& typed : {QStringLiteral(""), QStringLiteral("  \t"),
                                 QStringLiteral("hello"), segwitAddress.left(30)}) {
        makeControl(typed, Network::litecoin);
        EXPECT_FALSE(control->saveButton()->isVisible()) << typed.toStdString();
        EXPECT_FALSE(control->savedLabel()->isVisible()) << typed.toStdString();
    }
}

// A single control is kept throughout, so this checks the changes from one state to the next and
// not just how each state looks when built.
TEST_F(SaveControl, OffersToSaveAValidAddressAndFlipsAsTheAddressIsTyped) {
    makeControl(QStringLiteral(""), Network::litecoin);
    control->setAddress(segwitAddress.left(20));
    EXPECT_FALSE(control->saveButton()->isVisible());
    control->setAddress(segwitAddress);
    EXPECT_TRUE(control->saveButton()->isVisible());
    EXPECT_EQ(control->saveButton()->text(), QStringLiteral("Save address\u2026"));
    EXPECT_EQ(control->saveButton()->toolTip(),
              QStringLiteral("Save this address in your address book"));
    EXPECT_FALSE(control->savedLabel()->isVisible());

    // Nothing is called on the control here: the change of the book alone has to swap the button
    // for the saved line.
    add(QStringLiteral("Exchange"), segwitAddress);
    EXPECT_FALSE(control->saveButton()->isVisible());
    EXPECT_TRUE(control->savedLabel()->isVisible());
    EXPECT_EQ(control->savedText()->text(), QStringLiteral("Saved as \u201cExchange\u201d"));
    EXPECT_EQ(control->savedLabel()->accessibleName(),
              QStringLiteral("This address is saved as Exchange"));

    // Typed with spaces around it, and in capitals, it is the same saved address.
    control->setAddress(QStringLiteral("  ") + segwitAddress.toUpper() + QStringLiteral(" "));
    EXPECT_TRUE(control->savedLabel()->isVisible());
}

// An entry counts as the same only if address and network both match. Bridge holds this address
// for KESTO, so the Litecoin control still offers to save it.
TEST_F(SaveControl, AnAddressSavedForTheOtherNetworkCanBeSavedAgain) {
    add(QStringLiteral("Bridge"), legacyAddress, Network::kesto);
    makeControl(legacyAddress, Network::litecoin);
    EXPECT_TRUE(control->saveButton()->isVisible());

    SaveAddressForm& form = openForm();
    // Choosing KESTO makes the new entry a duplicate of Bridge, so the save is refused and the
    // message names the entry in the way.
    form.networkChoice()->segment(Network::kesto)->click();
    QTest::keyClicks(nameEdit(form), QStringLiteral("Again"));
    form.saveButton()->click();
    EXPECT_EQ(failureOf(form),
              QStringLiteral("This KESTO address is already saved as \u201cBridge\u201d."));
    EXPECT_TRUE(control->showing());

    // The form stayed open with "Again" still in it, so changing the network is enough for the
    // second try to succeed.
    form.networkChoice()->segment(Network::litecoin)->click();
    form.saveButton()->click();
    EXPECT_FALSE(control->showing());
    EXPECT_EQ(control->savedText()->text(), QStringLiteral("Saved as \u201cAgain\u201d"));
    // With the file and the model found equal first, the checks on the model's entries below hold
    // for the file as well. The new entry comes after Bridge, at index 1.
    ASSERT_EQ(bookInTheFile(), model->addressBook());
    ASSERT_EQ(model->addressBook().entries.size(), 2u);
    EXPECT_EQ(model->addressBook().entries[1].network, Network::litecoin);
}

// The address goes in with a space before it, a newline after it and in capitals; the form has to
// show it trimmed and in lower case, which is also how it is stored.
TEST_F(SaveControl, TheFormShowsTheNormalisedAddressAndSavesOnReturn) {
    makeControl(QStringLiteral(" ") + segwitAddress.toUpper() + QStringLiteral("\n"),
                Network::kesto);
    SaveAddressForm& form = openForm();
    EXPECT_EQ(control->popover()->width(), 340);
    EXPECT_EQ(form.addressText()->address(), segwitAddress);
    EXPECT_EQ(form.networkChoice()->network(), Network::kesto);
    EXPECT_EQ(nameEdit(form)->text(), QStringLiteral(""));
    EXPECT_EQ(nameEdit(form)->placeholderText(), QStringLiteral("Kraken deposit"));
    EXPECT_FALSE(form.saveButton()->isEnabled());

    // A name of blanks counts as no name: the button stays disabled, and Return must not get round
    // that by saving from the field.
    QTest::keyClicks(nameEdit(form), QStringLiteral(" \t "));
    EXPECT_FALSE(form.saveButton()->isEnabled());
    QTest::keyClick(nameEdit(form), Qt::Key_Return);
    EXPECT_TRUE(control->showing());

    // setText replaces the blanks typed above. The 17 characters given here are stored as the 14
    // of "Kraken deposit", without the spaces around them.
    nameEdit(form)->setText(QStringLiteral("  Kraken deposit "));
    EXPECT_TRUE(form.saveButton()->isEnabled());
    QTest::keyClick(nameEdit(form), Qt::Key_Return);
    EXPECT_FALSE(control->showing());
    ASSERT_EQ(model->addressBook().entries.size(), 1u);
    const SavedAddress& saved = model->addressBook().entries[0];
    EXPECT_EQ(saved.name, QStringLiteral("Kraken deposit"));
    EXPECT_EQ(saved.address, segwitAddress);
    EXPECT_EQ(saved.network, Network::kesto);
    EXPECT_EQ(bookInTheFile(), model->addressBook());
    EXPECT_EQ(control->savedText()->text(), QStringLiteral("Saved as \u201cKraken deposit\u201d"));
}

// The control looks for an entry on its own network, here Litecoin, not on the one picked in the
// form. The save for KESTO succeeds and closes the form, yet the button stays and no saved line
// appears.
TEST_F(SaveControl, SavingForTheOtherNetworkKeepsOfferingToSave) {
    makeControl(legacyAddress, Network::litecoin);
    SaveAddressForm& form = openForm();
    nameEdit(form)->setText(QStringLiteral("For KESTO"));
    form.networkChoice()->segment(Network::kesto)->click();
    form.saveButton()->click();
    EXPECT_FALSE(control->showing());
    EXPECT_EQ(model->addressBook().entries.size(), 1u);
    EXPECT_TRUE(control->saveButton()->isVisible());
    EXPECT_FALSE(control->savedLabel()->isVisible());
}

// The form is held by pointer and fetched again at each opening, so nothing here relies on the
// first form outliving its close.
TEST_F(SaveControl, CancelAndEscapeCloseWithoutSavingAndTheNextFormStartsEmpty) {
    makeControl(legacyAddress, Network::litecoin);
    SaveAddressForm* form = &openForm();
    QTest::keyClicks(nameEdit(*form), QStringLiteral("Typed"));
    form->cancelButton()->click();
    EXPECT_FALSE(control->showing());

    form = &openForm();
    EXPECT_EQ(nameEdit(*form)->text(), QStringLiteral(""));
    QTest::keyClicks(nameEdit(*form), QStringLiteral("Typed"));
    QTest::keyClick(nameEdit(*form), Qt::Key_Escape);
    EXPECT_FALSE(control->showing());

    EXPECT_TRUE(model->addressBook().entries.empty());
    // Closing the form must not even create an empty book, so the file is expected to be absent,
    // not merely without entries.
    EXPECT_FALSE(QFileInfo::exists(AddressBook::fileURL()));
}

// The limit counts characters as a reader sees them, not the UTF-16 units of a QString.
TEST_F(SaveControl, CutsAPastedNameToSixtyCharacters) {
    makeControl(legacyAddress, Network::litecoin);
    SaveAddressForm& form = openForm();
    QLabel* counter = form.nameField()->counter();
    EXPECT_EQ(counter->text(), QStringLiteral("0 of 60 characters"));
    // insert() puts the text in at the cursor, as a paste does. The accented letter is a single
    // code unit here, so the count is 4.
    nameEdit(form)->insert(QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(counter->text(), QStringLiteral("4 of 60 characters"));

    // Each round adds an "e" and a combining accent, two units for one visible character. The 61
    // rounds make 122 units; keeping 60 characters leaves 120, so no letter is parted from its
    // accent.
    QString accented;
    for (int i = 0; i < 61; ++i) accented += QStringLiteral("e\u0301");
    nameEdit(form)->setText(accented);
    EXPECT_EQ(nameEdit(form)->text(), accented.left(120));
    EXPECT_EQ(counter->text(), QStringLiteral("60 of 60 characters"));
}

// The book is filled to its limit first, so a save that is valid in itself is refused. The form
// has to stay with the typed name, so that the user can make room and try again.
TEST_F(SaveControl, ShowsWhyASaveFailedAndKeepsTheForm) {
    fill(AddressBook::maxEntries);
    makeControl(legacyAddress, Network::litecoin);
    SaveAddressForm& form = openForm();
    nameEdit(form)->setText(QStringLiteral("One more"));
    form.saveButton()->click();
    EXPECT_EQ(
        failureOf(form),
        QStringLiteral("The address book is full (200 addresses). Delete one to save another."));
    EXPECT_TRUE(control->showing());
    EXPECT_EQ(nameEdit(form)->text(), QStringLiteral("One more"));
}

TEST_F(SaveControl, AFailedWriteChangesNeitherTheModelNorTheFile) {
    makeControl(legacyAddress, Network::litecoin);
    // Blocked only once the control exists, so the failure comes from the save itself. An entry
    // that couldn't be written must not stay in the model either, or the lists would show what the
    // next start can't load.
    blockTheBookFolder();
    SaveAddressForm& form = openForm();
    nameEdit(form)->setText(QStringLiteral("Shop"));
    form.saveButton()->click();
    EXPECT_EQ(failureOf(form), QStringLiteral("The address book's folder ") + bookFolder() +
                                   QStringLiteral(" couldn't be created."));
    EXPECT_TRUE(control->showing());
    EXPECT_TRUE(model->addressBook().entries.empty());
}

// Saved: the line that says so takes the place and the focus of the button the user pressed,
// and says to a screen reader what it shows.
TEST_F(SaveControl, TheSavedLineTakesTheFocusOfTheButton) {
    makeControl(legacyAddress, Network::litecoin);
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus checks mean something only after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(control.get()));
    control->saveButton()->setFocus();
    // Space on the focused button, not a mouse click, so that the keyboard is on the button when
    // the popover opens.
    QTest::keyClick(control->saveButton(), Qt::Key_Space);
    ASSERT_TRUE(control->showing());
    Popover* popover = control->popover();
    // The popover is a window of its own, and the window system may activate it a little later.
    ASSERT_TRUE(becomesActive(*popover));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(popover);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Save address"));
    SaveAddressForm& form = *control->form();
    EXPECT_EQ(QApplication::focusWidget(), nameEdit(form));

    QTest::keyClicks(nameEdit(form), QStringLiteral("Shop"));
    QTest::keyClick(nameEdit(form), Qt::Key_Return);
    EXPECT_FALSE(control->showing());
    EXPECT_TRUE(control->savedLabel()->isVisible());
    // Focus comes back only once the control's window is active again, which can take a turn of
    // the event loop, so this waits where a plain comparison could come too early.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == control->savedLabel(); }));
    QAccessibleInterface* saved = QAccessible::queryAccessibleInterface(control->savedLabel());
    EXPECT_EQ(saved->text(QAccessible::Name), QStringLiteral("This address is saved as Shop"));
}

// "For" is one stop of Tab, as a radio group is: Tab from the name lands on the network chosen,
// whichever it is, and goes on from there past the other; the arrows move the stop with the
// choice.
TEST_F(SaveControl, TabIntoTheNetworkChoiceLandsOnTheChosenNetwork) {
    // Both networks take a turn as the chosen one, so a Tab stop fixed on the first segment would
    // fail in one of the two rounds.
    for (const Network network : {Network::kesto, Network::litecoin}) {
        SCOPED_TRACE(displayName(network).toStdString());
        makeControl(legacyAddress, network);
        ASSERT_TRUE(QTest::qWaitForWindowActive(control.get()));
        SaveAddressForm& form = openForm();
        ASSERT_TRUE(becomesActive(*control->popover()));
        NetworkChoice& choice = *form.networkChoice();
        const Network other = network == Network::kesto ? Network::litecoin : Network::kesto;
        nameEdit(form)->setFocus();
        QTest::keyClick(nameEdit(form), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), choice.segment(network));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), choice.segment(other));
        // The second Tab has to leave the choice altogether, not merely miss the other segment.
        EXPECT_FALSE(choice.isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), choice.segment(network));

        // There are two segments, so in one of the two rounds Right is pressed on the last of them
        // and has to wrap round to the first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_EQ(choice.network(), other);
        EXPECT_EQ(QApplication::focusWidget(), choice.segment(other));
        // Goes back to the name and tabs in again, to show that the stop itself moved with the
        // choice and not just the focus.
        nameEdit(form)->setFocus();
        QTest::keyClick(nameEdit(form), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), choice.segment(other));
        control.reset();
    }
}

// The control near the foot of its screen: the form opens above its button, whole on the
// screen; with room below, under it.
TEST_F(SaveControl, TheFormOpensAboveTheButtonWhereTheScreenEndsBelowIt) {
    for (QScreen* screen : QGuiApplication::screens()) {
        SCOPED_TRACE(screen->name().toStdString());
        const QRect room = screen->availableGeometry();
        for (const bool atTheFoot : {true, false}) {
            makeControl(legacyAddress, Network::litecoin);
            control->setScreen(screen);
            control->adjustSize();
            // QRect::bottom() is the last row inside, hence the 1 added. With a room from 0 to 999
            // and a control 30 high, the top lands at 960, which leaves 10 pixels free below.
            control->move(room.left() + 20,
                          atTheFoot ? room.bottom() + 1 - control->height() - 10 : room.top() + 10);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(control.get()));
            openForm();
            const Popover& popover = *control->popover();
            // The button's place in global coordinates, so that it can be compared with the
            // popover's frame, which is given in them too.
            const QRect button(control->saveButton()->mapToGlobal(QPoint(0, 0)),
                               control->saveButton()->size());
            EXPECT_TRUE(room.contains(popover.frameGeometry()));
            if (atTheFoot) {
                // The two touch without a gap: for a button whose top is at 960, the last row of
                // the popover is 959.
                EXPECT_EQ(popover.frameGeometry().bottom() + 1, button.top());
            } else {
                EXPECT_EQ(popover.frameGeometry().top(), button.bottom() + 1);
            }
            control.reset();
        }
    }
}

TEST_F(SaveControl, ALongNameWrapsInsteadOfWideningTheForm) {
    // Sixty of a wide letter, the longest name allowed, with no space in it to break at.
    const QString longest = QString(60, u'W');
    add(longest, legacyAddress);
    auto* host = new QWidget;
    const std::unique_ptr<QWidget> window(host);
    auto* layout = new QVBoxLayout(host);
    control = std::make_unique<SaveAddressControl>(*model, legacyAddress, Network::litecoin, host);
    layout->addWidget(control.get());
    host->resize(300, 100);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    // The label must not force its window wider than the 300 pixels given.
    EXPECT_LE(host->minimumSizeHint().width(), 300);
    QLabel* text = control->savedText();
    EXPECT_EQ(text->text(), QStringLiteral("Saved as \u201c") + longest + QStringLiteral("\u201d"));
    EXPECT_LE(text->mapTo(host, QPoint(text->width(), 0)).x(), host->width());
    // The label has to be as tall as its wrapped text needs, or the last lines would be cut off.
    // More than two line heights then shows that the text really wrapped.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_GT(text->height(), 2 * text->fontMetrics().height());
    // The host is also the Qt parent and deletes its children. Letting the control go first takes
    // it off the host, so that it isn't deleted a second time when `window` goes at the end of the
    // test.
    control.reset();
}

}  // namespace
}  // namespace kesto::test
