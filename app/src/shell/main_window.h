#pragma once

#include <QMainWindow>

class QAction;
class QScreen;

namespace kesto {

class AppModel;
class RootView;

// The program's one window: the root view, titled by what it shows, and the menus.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

    RootView* rootView() const { return root_; }
    QAction* aboutAction() const { return about_; }
    // Enabled only when this build can check for updates.
    QAction* checkForUpdatesAction() const { return checkForUpdates_; }

    // Shown the first time without a size of its own, the window takes what its content asks
    // for at the desktop's font, within its screen's free area; and it opens inside that area,
    // its frame included, wherever it was placed.
    void setVisible(bool visible) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void showAbout();
    // Keeps the window's minimum within its screen's free area.
    void fitToScreen();
    void followScreen(QScreen* shown);
    // Moves the window, and shrinks it where it must, so that its frame lies in the free area.
    void keepWithinWorkArea();

    RootView* root_ = nullptr;
    QAction* about_;
    QAction* checkForUpdates_;
    bool followingScreen_ = false;
    bool opened_ = false;
};

}  // namespace kesto
