/*
 * Runs the main window on a screen with less room than RootView::designedMinimum: without a
 * wallet, with one, and with one at a large desktop font. The fixture finds the screen, places the
 * window there and shrinks it; the tests then compare rectangles, mapped into the window, a
 * viewport or the desktop. Tests that want the main view call holdWallet() before showSmallest(),
 * which starts the model. The last test opens the sheets and dialogs one after another and cancels
 * each before going on.
 */
#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <initializer_list>

#include "address_book/address_book.h"
#include "address_book_views/address_book_view.h"
#include "address_book_views/address_row.h"
#include "address_book_views/rename_address_sheet.h"
#include "shell/import_wallet_dat_section.h"
#include "shell/import_wallet_dat_sheet.h"
#include "shell/section_list.h"
#include "shell/settings_view.h"
#include "shell/wallet_file_dialog.h"
#include "shell_test.h"
#include "support/desktop_font.h"

// The window on a screen with less room than its designed smallest size, as a 1400 by 1000
// panel at 200% gives (700 by 500 points): it fits, and what doesn't fit scrolls.
namespace kesto::test {
namespace {

class SmallScreen : public ShellTest {
  protected:
    // The first screen that is short of the designed minimum in width or in height; one of them is
    // enough. Null when the platform offers none, which the tests report as a failure instead of
    // passing on a roomy screen.
    static QScreen* smallScreen() {
        for (QScreen* screen : QGuiApplication::screens()) {
            const QSize room = screen->availableGeometry().size();
            if (room.width() < RootView::designedMinimum.width() ||
                room.height() < RootView::designedMinimum.height()) {
                return screen;
            }
        }
        return nullptr;
    }

    // The window at its smallest on the small screen.
    void showSmallest(QScreen& screen) {
        // showWindow() won't do here: it sizes the window to 1000 by 700 and shows it before it
        // could be put on another screen.
        AppModel& m = startModel();
        m.setVault(prompt, cheapVault());
        window = std::make_unique<MainWindow>(m);
        window->setScreen(&screen);
        // setScreen() alone doesn't move a window between screens of one virtual desktop, so it is
        // also moved to the screen's free corner, both before it is first shown.
        window->move(screen.availableGeometry().topLeft());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_EQ(window->screen(), &screen);
        window->resize(window->minimumSizeHint());
        QCoreApplication::processEvents();
    }

    static void expectFits(const QMainWindow& shown, const QScreen& screen) {
        const QSize room = screen.availableGeometry().size();
        const QMargins frame = shown.windowHandle()->frameMargins();
        // The least outer size is the larger of hint and set minimum in each direction, plus the
        // frame. With a hint of 600 by 400, a minimum of 640 by 380 and a frame of 1 point at the
        // sides and bottom and 30 on top, that is 642 by 431. The frame is read from the native
        // window, so the window must have been shown.
        const QSize smallest = shown.minimumSizeHint().expandedTo(shown.minimumSize()) +
                               QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        EXPECT_LE(smallest.width(), room.width());
        EXPECT_LE(smallest.height(), room.height());
    }

    // Whether `widget` shows whole in the viewport of `area` once it has the keyboard.
    static bool shownWhenFocused(QWidget& widget, const QScrollArea& area) {
        widget.setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Taken after the events have run, so that a scroll following the focus is counted. A part
        // scrolled off the top has a negative y; a control 30 points high at y 480 in a viewport
        // 500 high ends at 510 and fails.
        const QRect inViewport(widget.mapTo(area.viewport(), QPoint(0, 0)), widget.size());
        return area.viewport()->rect().contains(inViewport);
    }
};

TEST_F(SmallScreen, OnboardingFitsAndScrollsToEachControl) {
    QScreen* screen = smallScreen();
    ASSERT_NE(screen, nullptr) << "the test platform has no small screen";
    showSmallest(*screen);
    ASSERT_TRUE(onboarding());
    expectFits(*window, *screen);

    // Whatever of the column the window can't show, the area scrolls to as the focus moves.
    auto* area = qobject_cast<QScrollArea*>(onboarding()->parentWidget()->parentWidget());
    // QScrollArea keeps its widget inside a viewport, so the view's first parent is the viewport
    // and the second the area. A further widget in between would make this cast null.
    ASSERT_NE(area, nullptr);
    // A viewport taller than the window could hold a control whole and still have it out of sight,
    // which would make the two checks below worthless.
    EXPECT_LE(area->viewport()->height(), window->height());
    EXPECT_TRUE(shownWhenFocused(*onboarding()->keyField(), *area));
    EXPECT_TRUE(shownWhenFocused(*onboarding()->createButton(), *area));
}

TEST_F(SmallScreen, TheMainViewFitsAndItsScreensScroll) {
    QScreen* screen = smallScreen();
    ASSERT_NE(screen, nullptr) << "the test platform has no small screen";
    holdWallet();
    showSmallest(*screen);
    ASSERT_TRUE(mainView());
    expectFits(*window, *screen);

    // The toolbar and the sidebar stay in the window; the screen scrolls within it.
    const QRect inside = window->rect();
    for (QWidget* kept :
         std::initializer_list<QWidget*>{mainView()->refreshButton(), mainView()->sectionList()}) {
        const QRect at(kept->mapTo(window.get(), QPoint(0, 0)), kept->size());
        EXPECT_TRUE(inside.contains(at)) << kept->metaObject()->className();
    }
    QScrollArea* area = mainView()->scrollArea();
    // Above zero only when the screen is taller than the viewport, so this shows that there was
    // something to scroll.
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
}

// At a 20-point desktop font on the small screen, each sheet and dialog of the window opens
// within the screen's free area, every one of its buttons in sight.
class SmallScreenLargeFont : public SmallScreen {
  protected:
    // `Screen` has to be the class that the main view shows for `section`; the main view must
    // exist already.
    template <class Screen>
    Screen& show(Section section) {
        mainView()->sectionList()->selectSection(section);
        QCoreApplication::processEvents();
        auto* screen = qobject_cast<Screen*>(mainView()->screen());
        EXPECT_NE(screen, nullptr);
        return *screen;
    }

    static void expectButtonsOnTheScreen(QWidget* dialog, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QCoreApplication::processEvents();
        // The free area is in desktop coordinates, as is frameGeometry(), which counts the title
        // bar too. The buttons are mapped to the same coordinates below.
        const QRect room = dialog->screen()->availableGeometry();
        EXPECT_TRUE(room.contains(dialog->frameGeometry()))
            << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
            << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
        int buttons = 0;
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            // findChildren() goes down the whole tree, so hidden buttons and those in another
            // window nested under this dialog are passed over.
            if (!button->isVisible() || button->window() != dialog) continue;
            ++buttons;
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_TRUE(room.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
        }
        // Without a count, a dialog showing no buttons would get through the loop unchecked.
        EXPECT_GT(buttons, 0);
    }

    // As a member it is made with the fixture, so the font is set before a test builds its window.
    DesktopFont large{20};
};

TEST_F(SmallScreenLargeFont, EverySheetAndDialogKeepsItsButtonsOnTheScreen) {
    QScreen* screen = smallScreen();
    ASSERT_NE(screen, nullptr) << "the test platform has no small screen";
    holdWallet();
    // Saved before the model starts, so that the address book screen has a row to rename and
    // delete further down.
    AddressBook book;
    book.add(QStringLiteral("Rent for the flat above the bakery on the corner of the squa"),
             ownAddress, Network::litecoin, QDateTime::currentDateTimeUtc(), [](const QString&) {});
    book.save(AddressBook::fileURL());
    showSmallest(*screen);
    ASSERT_TRUE(mainView());

    auto& settings = show<SettingsView>(Section::settings);
    QTest::mouseClick(settings.removeButton(), Qt::LeftButton);
    expectButtonsOnTheScreen(settings.removeConfirmation(), "the removal's confirmation");
    // Cancelled, not accepted: the steps after it still need the wallet and its main view.
    settings.removeConfirmation()->reject();
    auto* importing = qobject_cast<ImportWalletDatSection*>(settings.importSection());
    ASSERT_NE(importing, nullptr);
    QTest::mouseClick(importing->importButton(), Qt::LeftButton);
    expectButtonsOnTheScreen(importing->sheet(), "the import sheet");
    // The chooser's loop runs inside the click; it is looked at, then cancelled.
    bool chooserSeen = false;
    // Set before the click, which doesn't return until the chooser has closed. The timer fires in
    // the chooser's own loop, when the chooser is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<WalletFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        expectButtonsOnTheScreen(chooser, "the wallet file chooser");
        chooserSeen = true;
        // Ends the chooser's loop; the click below would otherwise go on waiting.
        chooser->reject();
    });
    QTest::mouseClick(importing->sheet()->findChild<QPushButton*>(QStringLiteral("choose")),
                      Qt::LeftButton);
    // A failed assertion in the lambda leaves only the lambda, and a timer that never fired would
    // report nothing. The flag tells that the chooser was found and looked at.
    EXPECT_TRUE(chooserSeen);
    importing->sheet()->reject();

    auto& book_ = show<AddressBookView>(Section::addressBook);
    ASSERT_FALSE(book_.rows().empty());
    QTest::mouseClick(book_.rows().front()->renameButton(), Qt::LeftButton);
    expectButtonsOnTheScreen(book_.renameSheet(), "the rename sheet");
    book_.renameSheet()->reject();
    // Lets the closing of the rename sheet run its course before the row is asked for again and
    // its other button clicked.
    QCoreApplication::processEvents();
    QTest::mouseClick(book_.rows().front()->deleteButton(), Qt::LeftButton);
    expectButtonsOnTheScreen(book_.deleteConfirmation(), "the deletion's confirmation");
    book_.deleteConfirmation()->reject();
}

}  // namespace
}  // namespace kesto::test
