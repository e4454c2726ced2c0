#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWindow>

#include <initializer_list>

#include "shell/section_list.h"
#include "shell_test.h"

// The window on a screen with less room than its designed smallest size, as a 1400 by 1000
// panel at 200% gives (700 by 500 points): it fits, and what doesn't fit scrolls.
namespace kesto::test {
namespace {

class SmallScreen : public ShellTest {
  protected:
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
        AppModel& m = startModel();
        m.setVault(prompt, cheapVault());
        window = std::make_unique<MainWindow>(m);
        window->setScreen(&screen);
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
        const QSize smallest = shown.minimumSizeHint().expandedTo(shown.minimumSize()) +
                               QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        EXPECT_LE(smallest.width(), room.width());
        EXPECT_LE(smallest.height(), room.height());
    }

    // Whether `widget` shows whole in the viewport of `area` once it has the keyboard.
    static bool shownWhenFocused(QWidget& widget, const QScrollArea& area) {
        widget.setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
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
    ASSERT_NE(area, nullptr);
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
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace kesto::test
