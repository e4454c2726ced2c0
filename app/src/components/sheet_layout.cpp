#include "components/sheet_layout.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "components/screen_room.h"
#include "components/text_style.h"

namespace kesto {

SheetLayout::SheetLayout(QDialog& sheet, int width, int margin, int spacing)
    : QObject(&sheet),
      sheet_(sheet),
      width_(width),
      margin_(margin),
      area_(new QScrollArea(&sheet)),
      body_(new QVBoxLayout),
      buttons_(new QHBoxLayout) {
    auto* blocks = new QWidget;
    blocks->setObjectName(QStringLiteral("body"));
    blocks->setLayout(body_);
    body_->setContentsMargins(margin, margin, margin, 0);
    body_->setSpacing(spacing);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes straight to the blocks' controls; the area follows the focus.
    area_->setFocusPolicy(Qt::NoFocus);
    area_->setWidget(blocks);
    buttons_->setContentsMargins(margin, 0, margin, 0);

    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(0, 0, 0, margin);
    layout->setSpacing(spacing);
    layout->addWidget(area_, 1);
    layout->addLayout(buttons_);
    // Blocks that show, hide or wrap anew change the height the sheet needs.
    blocks->installEventFilter(this);
    sheet.installEventFilter(this);
    sheet.setFixedWidth(std::min(designWidth(width, sheet.font()), roomWidth(sheet)));
}

void SheetLayout::fit() {
    const int width = std::min(designWidth(width_, sheet_.font()), roomWidth(sheet_));
    if (sheet_.minimumWidth() != width || sheet_.maximumWidth() != width) {
        sheet_.setFixedWidth(width);
    }
    body_->activate();
    const int below = sheet_.layout()->spacing() + buttons_->sizeHint().height() + margin_;
    int content = body_->totalHeightForWidth(width);
    const int room = roomHeight(sheet_);
    // Too low for the screen: the blocks are narrower by the scroll bar beside them. The bar
    // is there exactly then, so that the blocks wrap at the width they were measured at.
    const bool scrolls = content + below > room;
    if (scrolls) {
        content =
            body_->totalHeightForWidth(width - area_->verticalScrollBar()->sizeHint().width());
    }
    area_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    area_->widget()->setMinimumHeight(content);
    sheet_.setFixedHeight(std::min(content + below, room));
    keepOnScreen(sheet_);
}

bool SheetLayout::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::LayoutRequest || (watched == &sheet_ && type == QEvent::Show)) {
        fit();
    }
    return false;
}

}  // namespace kesto
