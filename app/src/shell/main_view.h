#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "shell/section.h"

class QHBoxLayout;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace kesto {

class AppModel;
class PausedBanner;
class SectionList;

// The working screen once a wallet exists: the sidebar with its sections above the chain
// status, and the selected section's screen under the paused banner, with Refresh in the
// toolbar. A section's screen is made afresh each time it is selected.
class MainView : public QWidget {
    Q_OBJECT

  public:
    explicit MainView(AppModel& model, QWidget* parent = nullptr);

    // The selected section; nothing while the user has cleared the selection.
    std::optional<Section> section() const { return section_; }
    // The section whose screen is shown: the selected one, else Wallet.
    Section shownSection() const { return section_.value_or(Section::wallet); }
    // The window's title while this view is shown: the shown section's title.
    QString title() const { return kesto::title(shownSection()); }

    SectionList* sectionList() const { return sections_; }
    PausedBanner* pausedBanner() const { return banner_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* screen() const { return screen_; }
    QWidget* chainStatus() const { return chainStatus_; }
    QToolButton* refreshButton() const { return refresh_; }

    // As the scrolling area's content asks, which its own hints don't follow: the window opens
    // at this size, and is no narrower than any section's controls that can't wrap.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void titleChanged(const QString& title);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    QWidget* makeSidebar();
    void select(std::optional<Section> section);
    void showScreen();
    int widestLeastScreenWidth() const;
    QCoro::Task<> refresh();

    AppModel& model_;
    std::optional<Section> section_ = Section::wallet;
    QToolBar* toolbar_;
    QToolButton* refresh_;
    SectionList* sections_;
    QWidget* chainStatus_ = nullptr;
    QWidget* sidebar_ = nullptr;
    PausedBanner* banner_;
    QScrollArea* scroll_;
    QHBoxLayout* screenRow_ = nullptr;
    QPointer<QWidget> screen_;
    int leastScreenWidth_ = 0;
};

}  // namespace kesto
