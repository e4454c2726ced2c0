/*
 * Sends key events to whichever widget has the focus, then checks where the focus went and what
 * name that widget gives to a screen reader. The two Tab tests start from the sidebar with one
 * saved entry, and press Tab once or until the focus is back where it began. The last test renames
 * and deletes entries through their sheet and message box, and checks which row's button has the
 * focus afterwards. Each test saves its address book before it opens the window, and waits for the
 * window to be active before it sends a key.
 */
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeZone>

#include <vector>

#include "address_book/address_book.h"
#include "address_book_views/address_book_view.h"
#include "address_book_views/address_row.h"
#include "address_book_views/name_field.h"
#include "address_book_views/rename_address_sheet.h"
#include "components/field.h"
#include "shell/section_list.h"
#include "shell_test.h"

// The window through the keyboard and through a screen reader: where Tab goes, and what each
// place it stops at is called.
namespace kesto::test {
namespace {

class KeyboardAndReader : public ShellTest {
  protected:
    // Saves one entry, so that the address book has a row for Tab to stop in. The checks are
    // EXPECT because ASSERT can't be used in a function that returns a value.
    MainView& showMain() {
        holdWallet();
        AddressBook book;
        book.add(QStringLiteral("Exchange"), WalletCore::keyInfo(WalletCore::newKey()),
                 Network::kesto, QDateTime::fromSecsSinceEpoch(1'780'000'000, QTimeZone::utc()),
                 [](const QString&) {});
        book.save(AddressBook::fileURL());
        showWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_TRUE(mainView());
        return *mainView();
    }

    // Gives `section` the keyboard in the sidebar.
    void focusSidebarOn(Section section) {
        SectionList* list = mainView()->sectionList();
        list->selectSection(section);
        QCoreApplication::processEvents();
        // The focus is set last, after the events of the section change, so that nothing the new
        // screen does on arrival can take it away again.
        list->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), list);
    }

    // A widget with no accessible interface gives an empty string, which the tests count as having
    // no name.
    static QString readName(QWidget* widget) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
        return element == nullptr ? QString() : element->text(QAccessible::Name);
    }
};

// Both Tab tests walk these sections, so one added here is run by both.
const Section ownScreens[] = {Section::receive, Section::addressBook, Section::settings};

TEST_F(KeyboardAndReader, TabFromTheSidebarGoesIntoTheScreenOntoANamedControl) {
    MainView& view = showMain();
    for (const Section section : ownScreens) {
        SCOPED_TRACE(rawValue(section).toStdString());
        focusSidebarOn(section);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* reached = QApplication::focusWidget();
        ASSERT_NE(reached, nullptr);
        EXPECT_TRUE(view.screen()->isAncestorOf(reached)) << reached->metaObject()->className();
        EXPECT_FALSE(readName(reached).isEmpty()) << reached->metaObject()->className();
    }
}

// Round the whole window, from the sidebar back to it: every stop has a name.
TEST_F(KeyboardAndReader, EveryControlTabReachesHasAName) {
    showMain();
    for (const Section section : ownScreens) {
        SCOPED_TRACE(rawValue(section).toStdString());
        focusSidebarOn(section);
        QWidget* start = QApplication::focusWidget();
        std::vector<QWidget*> stops;
        // The bound ends the walk if the focus is caught in a loop that misses `start`. With three
        // stops it takes four presses: three are stored and the fourth breaks out, so `start`
        // itself is never among the stops.
        for (int step = 0; step < 80; ++step) {
            // Sent to the current focus and not to `start`, so each press goes on from where the
            // last one ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* reached = QApplication::focusWidget();
            ASSERT_NE(reached, nullptr);
            if (reached == start) break;
            stops.push_back(reached);
        }
        ASSERT_EQ(QApplication::focusWidget(), start) << "Tab never came back round";
        // Keeps the loop below from passing just because the walk found next to nothing to check.
        EXPECT_GT(stops.size(), 2u);
        for (QWidget* stop : stops) {
            EXPECT_FALSE(readName(stop).isEmpty())
                << stop->metaObject()->className() << " " << stop->objectName().toStdString();
        }
    }
}

// After a rename the keyboard is back on the renamed entry; after a delete, on the entry that
// took its place, or the one above when the last went: never on the window's first control.
TEST_F(KeyboardAndReader, RenameAndDeleteKeepTheKeyboardOnTheList) {
    holdWallet();
    AddressBook book;
    for (const char* name : {"Alice", "Bob", "Carol"}) {
        book.add(QString::fromLatin1(name), WalletCore::keyInfo(WalletCore::newKey()),
                 Network::kesto, QDateTime::fromSecsSinceEpoch(1'780'000'000, QTimeZone::utc()),
                 [](const QString&) {});
    }
    book.save(AddressBook::fileURL());
    showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(mainView());
    mainView()->sectionList()->selectSection(Section::addressBook);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<AddressBookView*>(mainView()->screen());
    ASSERT_NE(view, nullptr);
    // Looks through the rows afresh at each call, since a rename or delete may replace them. Null
    // means no row has that name, which is how a finished delete is recognised below.
    const auto row = [view](const QString& name) -> AddressRow* {
        for (AddressRow* shown : view->rows()) {
            if (shown->entry().name == name) return shown;
        }
        return nullptr;
    };
    // Gives the button the focus first, so that it holds the keyboard when the sheet or box opens,
    // as it would for someone who tabbed to it.
    const auto press = [](QPushButton* button) {
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
    };
    // The sheet and the box take activation from the window. Where the focus went can be judged
    // only once the window has it back.
    const auto backInTheWindow = [this] {
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); },
                               test::patienceMs);
    };

    press(row(QStringLiteral("Bob"))->renameButton());
    ASSERT_NE(view->renameSheet(), nullptr);
    QLineEdit* edit = view->renameSheet()->nameField()->field()->lineEdit();
    // Selected so that typing replaces the old name and doesn't add to it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Bert"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([view] { return view->renameSheet() == nullptr; }, test::patienceMs));
    ASSERT_TRUE(backInTheWindow());
    ASSERT_NE(row(QStringLiteral("Bert")), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), row(QStringLiteral("Bert"))->renameButton());

    const struct {
        const char* deleted;
        // The order matters. Alice goes from Alice, Bert, Carol, and Bert moves up into her place;
        // then Carol goes from the end of Bert, Carol, and Bert is the one above.
        const char* focused;
    } deletes[] = {{"Alice", "Bert"}, {"Carol", "Bert"}};
    for (const auto& step : deletes) {
        SCOPED_TRACE(step.deleted);
        press(row(QString::fromLatin1(step.deleted))->deleteButton());
        QMessageBox* confirmation = view->deleteConfirmation();
        ASSERT_NE(confirmation, nullptr);
        QAbstractButton* confirm = nullptr;
        // Found by its text, as the order of a message box's buttons depends on the platform. A
        // changed label leaves `confirm` null and fails the check below.
        for (QAbstractButton* button : confirmation->buttons()) {
            if (button->text() == QStringLiteral("Delete")) confirm = button;
        }
        ASSERT_NE(confirm, nullptr);
        confirm->setFocus(Qt::TabFocusReason);
        QTest::keyClick(confirm, Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->deleteConfirmation() == nullptr; },
                                    test::patienceMs));
        ASSERT_TRUE(backInTheWindow());
        ASSERT_EQ(row(QString::fromLatin1(step.deleted)), nullptr);
        // The neighbour's Delete button, the same control as the one pressed, and not just
        // somewhere in its row.
        EXPECT_EQ(QApplication::focusWidget(),
                  row(QString::fromLatin1(step.focused))->deleteButton());
    }
}

}  // namespace
}  // namespace kesto::test
