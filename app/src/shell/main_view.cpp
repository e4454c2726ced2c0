#include "shell/main_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "components/litecoin_coin_view.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"
#include "components/tinted_icon.h"
#include "model/app_model.h"
#include "screens/review_presenter.h"
#include "services/detached_task.h"
#include "shell/paused_banner.h"
#include "shell/section_list.h"
#include "shell/section_screens.h"
#include "shell/shell_log.h"

namespace kesto {
namespace {

// The screen's widest.
constexpr int screenWidth = 720;
constexpr int screenMargin = 28;
constexpr int sidebarMinimumWidth = 200;
constexpr int sidebarWidth = 220;
constexpr int refreshIconSide = 16;

}  // namespace

MainView::MainView(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      toolbar_(new QToolBar(this)),
      refresh_(new QToolButton(this)),
      sections_(new SectionList(this)),
      banner_(new PausedBanner(model, this)),
      scroll_(new QScrollArea(this)) {
    // The sheet of the payment under review stands over this view while it is shown.
    new ReviewPresenter(model, this);
    refresh_->setText(QStringLiteral("Refresh"));
    refresh_->setAccessibleName(QStringLiteral("Refresh"));
    refresh_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    refresh_->setIcon(
        tintedIcon(QStringLiteral("view-refresh-symbolic"), Palette::ink, *this, refreshIconSide));
    // The task ends on its own; the model outlives every view.
    connect(refresh_, &QToolButton::clicked, this,
            [this] { runDetached(refresh(), lcShell(), "The refresh"); });
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    auto* spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    toolbar_->addWidget(refresh_);

    auto* detail = new QWidget(this);
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    detailLayout->addWidget(banner_);
    detailLayout->addWidget(scroll_, 1);

    auto* content = new QWidget(scroll_);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(screenMargin, screenMargin, screenMargin, screenMargin);
    contentLayout->setSpacing(0);
    screenRow_ = new QHBoxLayout;
    screenRow_->setContentsMargins(0, 0, 0, 0);
    screenRow_->addStretch(0);
    contentLayout->addLayout(screenRow_);
    contentLayout->addStretch(1);
    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes from the sidebar straight to the screen's first control; the area scrolls to
    // whichever control has the focus, and its keys reach it from there.
    scroll_->setFocusPolicy(Qt::NoFocus);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    sidebar_ = makeSidebar();
    split->addWidget(sidebar_);
    split->addWidget(detail);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({designWidth(sidebarWidth, font()), 10 * designWidth(sidebarWidth, font())});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(split, 1);

    // Tab runs from the toolbar to the sidebar and on into the screen, which joins the focus
    // chain after both.
    setTabOrder(refresh_, sections_);
    sections_->selectSection(Section::wallet);
    connect(sections_, &SectionList::selectedSectionChanged, this, &MainView::select);
    showScreen();
    leastScreenWidth_ = widestLeastScreenWidth();
}

int MainView::widestLeastScreenWidth() const {
    // Each section's screen made once, unshown, and measured: the window is as narrow as the
    // widest of them allows from the start, and never widens as the sections change.
    int widest = screen_->minimumSizeHint().width();
    for (const Section section : allSections) {
        if (section == shownSection()) continue;
        const std::unique_ptr<QWidget> probe(makeSectionScreen(section, model_, scroll_->widget()));
        widest = std::max(widest, probe->minimumSizeHint().width());
    }
    return widest;
}

QWidget* MainView::makeSidebar() {
    auto* sidebar = new QWidget(this);

    auto* header = new QWidget(sidebar);
    auto* coin = new LitecoinCoinView(34, header);
    auto* name = new QLabel(QStringLiteral("KESTO"), header);
    name->setFont(styledFont(TextStyle::headline, font()));
    auto* kind = new QLabel(QStringLiteral("Wallet"), header);
    kind->setFont(styledFont(TextStyle::subheadline, font()));
    PaletteTint::apply(*kind, QPalette::WindowText, Palette::secondaryInk);
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(name);
    lines->addWidget(kind);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 6, 12, 6);
    headerLayout->setSpacing(10);
    headerLayout->addWidget(coin);
    headerLayout->addLayout(lines);
    headerLayout->addStretch(1);

    chainStatus_ = makeChainStatus(model_, sidebar);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(sections_, 1);
    auto* status = new QVBoxLayout;
    status->setContentsMargins(12, 12, 12, 12);
    status->addWidget(chainStatus_);
    layout->addLayout(status);
    // Wider where a large font needs it for the section titles and the header.
    sidebar->setMinimumWidth(
        std::max(designWidth(sidebarMinimumWidth, font()), layout->minimumSize().width()));
    return sidebar;
}

void MainView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        refresh_->setIcon(tintedIcon(QStringLiteral("view-refresh-symbolic"), Palette::ink, *this,
                                     refreshIconSide));
    }
}

void MainView::select(std::optional<Section> section) {
    const Section shown = shownSection();
    section_ = section;
    if (shownSection() == shown) return;
    showScreen();
    emit titleChanged(title());
}

void MainView::showScreen() {
    if (screen_) {
        screenRow_->removeWidget(screen_);
        screen_->hide();
        // Later: the screen may be inside one of its own handlers.
        screen_->deleteLater();
    }
    screen_ = makeSectionScreen(shownSection(), model_, scroll_->widget());
    screen_->setMaximumWidth(designWidth(screenWidth, font()));
    screenRow_->insertWidget(0, screen_, 1);
    // Before the window shows, the screen shows with it: shown now, it would be laid out at a
    // size it never has.
    if (isVisible()) screen_->show();
    scroll_->verticalScrollBar()->setValue(0);
}

QSize MainView::sizeHint() const {
    // The area keeps the hint its content had when it was set, before any screen was in it.
    const QSize area = scroll_->sizeHint();
    const QSize content =
        scroll_->widget()->sizeHint() + QSize(scroll_->verticalScrollBar()->sizeHint().width(), 0);
    return QWidget::sizeHint() - area + content;
}

QSize MainView::minimumSizeHint() const {
    // The widest least width of all the screens, not the shown one's: what a screen grows to
    // later (a key shown, a long row) scrolls within the area.
    const QSize least = QWidget::minimumSizeHint();
    const int area = scroll_->minimumSizeHint().width();
    const int content =
        leastScreenWidth_ + 2 * screenMargin + scroll_->verticalScrollBar()->sizeHint().width();
    // The splitter keeps the sidebar at its ideal width as the window narrows, and squeezes
    // the screen instead.
    const int sidebar = std::max(0, designWidth(sidebarWidth, font()) - sidebar_->minimumWidth());
    return {least.width() + sidebar + std::max(0, content - area), least.height()};
}

QCoro::Task<> MainView::refresh() {
    co_await model_.refresh();
}

}  // namespace kesto
