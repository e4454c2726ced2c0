#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;

namespace kesto {

class AppModel;
class MainView;
class OnboardingView;

// The window's content: onboarding until this computer holds a wallet (a stored address and
// the wrapped-key file), the main view afterwards. Chooses again whenever the address changes.
class RootView : public QWidget {
    Q_OBJECT

  public:
    // The smallest size the views are laid out for; a smaller screen gets less, and scrolls.
    static constexpr QSize designedMinimum{860, 600};

    explicit RootView(AppModel& model, QWidget* parent = nullptr);

    // Holds the minimum size within `room`, the most a window of this screen can give it.
    void fitMinimumTo(QSize room);

    // The designed minimum, or more where the view shown needs more at the desktop's font,
    // within the room the screen has.
    QSize minimumSizeHint() const override;

    // The one shown, the other absent.
    MainView* mainView() const;
    OnboardingView* onboarding() const;

    // The window's title: "KESTO Wallet" during onboarding, else the main view's.
    QString title() const;

    // The line above either view that says the vault's files may be readable by others
    // (the model's vault note); absent while there is nothing to say.
    QLabel* vaultNoteLine() const { return vaultNote_; }

  signals:
    void titleChanged(const QString& title);

  private:
    void choose();

    AppModel& model_;
    QSize room_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    QLabel* vaultNote_ = nullptr;
    QPointer<MainView> main_;
    QPointer<OnboardingView> onboarding_;
    // Onboarding's column, which scrolls where the window is lower than it.
    QPointer<QWidget> onboardingArea_;
};

}  // namespace kesto
