/*
 * A press copies the text by the route its content calls for, changes the label, and schedules the
 * label's return.
 */
#include "components/copy_button.h"

#include <QClipboard>
#include <QGuiApplication>

#include "components/scheduler.h"
#include "components/secret_clipboard.h"

namespace kesto {

CopyButton::CopyButton(QString text, Content content, QWidget* parent)
    : QPushButton(parent),
      text_(std::move(text)),
      content_(content),
      scheduler_(&Scheduler::eventLoop()) {
    setCopied(false);
    connect(this, &QPushButton::clicked, this, &CopyButton::copy);
}

void CopyButton::copy() {
    // The clipboard is chosen at each press, so one set after construction is used from the next
    // press on.
    if (content_ == Content::secret) {
        (secrets_ != nullptr ? *secrets_ : SecretClipboard::shared()).copy(text_);
    } else {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text_);
    }
    // Presses at 0 and 1.5 seconds: the reset at 2 brings "Copy" back, and the one at 3.5 changes
    // nothing.
    setCopied(true);
    // Every press has its own two seconds; a later press doesn't put off an earlier reset.
    scheduler_->schedule(copiedDuration, *this, [this] { setCopied(false); });
}

void CopyButton::setCopied(bool copied) {
    copied_ = copied;
    setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
}

}  // namespace kesto
