#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "components/enter_presses.h"
#include "components/focus_in_view.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "shell/build_info.h"
#include "shell/root_view.h"
#include "shell/shell_messages.h"

namespace kesto {

MainWindow::MainWindow(AppModel& model, QWidget* parent) : QMainWindow(parent) {
    // The window's tint: selections and the controls that follow the highlight. Set before the
    // views are made, which then take it as they are made instead of each being told of it.
    PaletteTint::apply(*this, QPalette::Highlight, Palette::ink);
    PaletteTint::apply(*this, QPalette::HighlightedText, Palette::textOnFill);
    root_ = new RootView(model, this);
    setCentralWidget(root_);
    pressFocusedButtonOnEnter(*this);
    keepFocusInView();
    setWindowTitle(root_->title());
    connect(root_, &RootView::titleChanged, this, &QWidget::setWindowTitle);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* quit = file->addAction(QStringLiteral("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QApplication::quit);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    about_ = help->addAction(QStringLiteral("About KESTO Wallet"));
    about_->setMenuRole(QAction::AboutRole);
    connect(about_, &QAction::triggered, this, &MainWindow::showAbout);
    // No update framework ships with this build: the command is there, and disabled until an
    // update key is built in.
    checkForUpdates_ = help->addAction(QStringLiteral("Check for Updates\u2026"));
    checkForUpdates_->setMenuRole(QAction::ApplicationSpecificRole);
    checkForUpdates_->setEnabled(updaterConfigured());
    fitToScreen();
}

void MainWindow::setVisible(bool visible) {
    const bool opening = visible && !isVisible() && !opened_;
    if (visible && !isVisible() && !testAttribute(Qt::WA_Resized)) {
        // Qt's own first size is at most two thirds of the screen, which a large font outgrows.
        QSize wanted = sizeHint().expandedTo(minimumSizeHint());
        if (const QScreen* shown = screen()) {
            wanted = wanted.boundedTo(shown->availableGeometry().size());
        }
        resize(wanted);
    }
    QMainWindow::setVisible(visible);
    if (!opening) return;
    opened_ = true;
    keepWithinWorkArea();
    // Again once the window system has framed it, which it may do only after the show.
    QTimer::singleShot(0, this, &MainWindow::keepWithinWorkArea);
}

void MainWindow::keepWithinWorkArea() {
    const QScreen* shown = screen();
    if (shown == nullptr || !isVisible()) return;
    const QRect room = shown->availableGeometry();
    const QRect framed = frameGeometry();
    const QSize frame = framed.size() - size();
    const QSize fitted = size().boundedTo(room.size() - frame).expandedTo(minimumSize());
    if (fitted != size()) resize(fitted);
    const QSize outer = fitted + frame;
    const QPoint at(
        std::max(room.left(), std::min(framed.left(), room.right() + 1 - outer.width())),
        std::max(room.top(), std::min(framed.top(), room.bottom() + 1 - outer.height())));
    if (at != framed.topLeft()) move(at);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window's screen is followed from the first show on: the window exists only from then.
    if (!followingScreen_ && windowHandle() != nullptr) {
        followingScreen_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::followScreen);
        followScreen(windowHandle()->screen());
    }
    fitToScreen();
}

void MainWindow::followScreen(QScreen* shown) {
    if (shown != nullptr) {
        connect(shown, &QScreen::availableGeometryChanged, this, &MainWindow::fitToScreen,
                Qt::UniqueConnection);
    }
    fitToScreen();
}

void MainWindow::fitToScreen() {
    const QScreen* shown = screen();
    if (shown == nullptr) return;
    // What the window system's frame and the menu bar take of the screen's free area.
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    QSize room = shown->availableGeometry().size() -
                 QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    room.rheight() -= menuBar()->sizeHint().height();
    root_->fitMinimumTo(room);
}

void MainWindow::showAbout() {
    const BuildInfo& info = buildInfo();
    QMessageBox::about(this, QStringLiteral("About KESTO Wallet"),
                       shell_message::aboutText(info.shortVersion, info.buildNumber));
}

}  // namespace kesto
