#include "shell/root_view.h"

#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/word_wrap_label.h"

#include "model/app_model.h"
#include "screens/onboarding_view.h"
#include "services/vault/key_vault.h"
#include "shell/main_view.h"

namespace kesto {
namespace {

// Later: the view may be inside one of its own handlers, such as the button that made the
// wallet.
template <class View>
void discard(QPointer<View>& view) {
    if (!view) return;
    view->hide();
    view->deleteLater();
    view = nullptr;
}

}  // namespace

RootView::RootView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Rare, and about every view: one line across the top of whichever is shown.
    if (const std::optional<QString>& note = model_.vaultNote()) {
        vaultNote_ = new WordWrapLabel(*note, this);
        vaultNote_->setTextFormat(Qt::PlainText);
        vaultNote_->setContentsMargins(12, 8, 12, 8);
        PaletteTint::apply(*vaultNote_, QPalette::WindowText, Palette::danger);
        layout->addWidget(vaultNote_);
    }
    connect(&model_, &AppModel::addressChanged, this, &RootView::choose);
    choose();
}

void RootView::fitMinimumTo(QSize room) {
    room_ = room.expandedTo(QSize(1, 1));
    updateGeometry();
}

QSize RootView::minimumSizeHint() const {
    return designedMinimum.expandedTo(QWidget::minimumSizeHint()).boundedTo(room_);
}

MainView* RootView::mainView() const {
    return main_;
}

OnboardingView* RootView::onboarding() const {
    return onboarding_;
}

QString RootView::title() const {
    return main_ ? main_->title() : QStringLiteral("KESTO Wallet");
}

void RootView::choose() {
    // The key file is looked at here and not watched.
    const bool walletHeld = model_.address() && QFile::exists(walletKeyURL());
    if (walletHeld == bool(main_) && (main_ || onboarding_)) return;
    if (walletHeld) {
        discard(onboardingArea_);
        main_ = new MainView(model_, this);
        connect(main_, &MainView::titleChanged, this, &RootView::titleChanged);
        layout()->addWidget(main_);
        // Before the window shows, the view shows with it (and is laid out once, at its size).
        if (isVisible()) main_->show();
    } else {
        discard(main_);
        auto* area = new QScrollArea(this);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        // Tab goes straight to onboarding's controls; the area follows the focus.
        area->setFocusPolicy(Qt::NoFocus);
        onboarding_ = new OnboardingView(model_, area);
        area->setWidget(onboarding_);
        onboardingArea_ = area;
        layout()->addWidget(area);
        if (isVisible()) area->show();
        // The control that had the keyboard (the removal's) is gone with the main view.
        onboarding_->focusFirstChoice();
    }
    emit titleChanged(title());
}

}  // namespace kesto
