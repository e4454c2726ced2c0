#include "shell/import_wallet_dat_sheet.h"

#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "components/action_result.h"
#include "components/live_label.h"
#include "components/middle_elided_label.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/prominent_button.h"
#include "components/result_line.h"
#include "components/sheet_layout.h"
#include "components/symbol_image.h"
#include "components/text_style.h"
#include "components/view_style.h"
#include "components/word_wrap_label.h"
#include "model/app_model.h"
#include "services/explorer.h"
#include "services/secret_bytes.h"
#include "shell/found_coins_summary.h"
#include "shell/shell_messages.h"
#include "shell/skipped_descriptor_list.h"
#include "shell/wallet_file_dialog.h"

namespace kesto {
namespace {

constexpr int sheetWidth = 560;

QLabel* wrapping(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new WordWrapLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Moves the field's text into a wiped buffer. setText also drops the field's undo history,
// which clear() would keep; the copy read out is overwritten before it is released.
SecretBytes takeText(QLineEdit& field) {
    QString text = field.text();
    field.setText(QString());
    SecretBytes bytes = SecretBytes::fromUtf8(text);
    if (text.isDetached()) {
        wipeBytes(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    }
    return bytes;
}

}  // namespace

ImportWalletDatSheet::ImportWalletDatSheet(AppModel& model, QWidget* parent)
    : QDialog(parent),
      model_(model),
      import_(model),
      hint_(wrapping(shell_message::importHint(), this, "hint")),
      walletRow_(new QWidget(this)),
      path_(new MiddleElidedLabel(walletRow_)),
      passphraseBlock_(new QWidget(this)),
      passphrase_(new QLineEdit(passphraseBlock_)),
      unlock_(new QPushButton(QStringLiteral("Unlock"), passphraseBlock_)),
      busyRow_(new QWidget(this)),
      busyText_(new LiveLabel(busyRow_)),
      summarySlot_(new QVBoxLayout),
      skippedSlot_(new QVBoxLayout),
      errorLine_(new ResultLine(this)),
      leading_(new QPushButton(QStringLiteral("Cancel"), this)),
      choose_(new ProminentButton(QStringLiteral("Choose wallet.dat…"), this)),
      review_(new ProminentButton(QStringLiteral("Review sweep"), this)) {
    setWindowTitle(QStringLiteral("Import a Litecoin Core wallet"));
    setWindowModality(Qt::WindowModal);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* symbol =
        new SymbolImage(QStringLiteral("folder-download-symbolic"), Palette::litecoinAccent, this);
    symbol->setFixedSize(34, 34);
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = wrapping(QStringLiteral("Import a Litecoin Core wallet"), this, "title");
    title->setFont(sheetTitleFont(font()));
    titles->addWidget(title);
    auto* subtitle = wrapping(shell_message::importSubtitle(), this);
    PaletteTint::apply(*subtitle, QPalette::WindowText, Palette::secondaryInk);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);

    auto* walletLayout = new QHBoxLayout(walletRow_);
    walletLayout->setContentsMargins(0, 0, 0, 0);
    walletLayout->setSpacing(8);
    walletLayout->addWidget(new QLabel(QStringLiteral("Wallet"), walletRow_));
    path_->setObjectName(QStringLiteral("path"));
    QFont pathFont = Palette::mono();
    const QFont callout = styledFont(TextStyle::callout, font());
    if (callout.pointSizeF() > 0) pathFont.setPointSizeF(callout.pointSizeF());
    path_->setFont(pathFont);
    walletLayout->addWidget(path_, 1);

    auto* passphraseLayout = new QVBoxLayout(passphraseBlock_);
    passphraseLayout->setContentsMargins(0, 0, 0, 0);
    passphraseLayout->setSpacing(6);
    passphraseLayout->addWidget(wrapping(shell_message::passphraseRequest(), passphraseBlock_));
    auto* passphraseRow = new QHBoxLayout;
    passphraseRow->setSpacing(8);
    passphrase_->setObjectName(QStringLiteral("passphrase"));
    passphrase_->setEchoMode(QLineEdit::Password);
    passphrase_->setPlaceholderText(QStringLiteral("Passphrase"));
    passphrase_->setAccessibleName(QStringLiteral("Passphrase"));
    passphraseRow->addWidget(passphrase_, 1);
    unlock_->setObjectName(QStringLiteral("unlock"));
    passphraseRow->addWidget(unlock_);
    passphraseLayout->addLayout(passphraseRow);

    auto* busyLayout = new QHBoxLayout(busyRow_);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    busyLayout->setSpacing(8);
    auto* spinner = new QProgressBar(busyRow_);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    busyLayout->addWidget(spinner, 0, Qt::AlignVCenter);
    busyText_->setObjectName(QStringLiteral("busy"));
    PaletteTint::apply(*busyText_, QPalette::WindowText, Palette::secondaryInk);
    busyLayout->addWidget(busyText_, 1);

    summarySlot_->setContentsMargins(0, 0, 0, 0);
    skippedSlot_->setContentsMargins(0, 0, 0, 0);

    const QString note = shell_message::explorerNote(explorerUrl().host());
    auto* explorerNote = wrapping(note, this, "explorerNote");
    explorerNote->setFont(styledFont(TextStyle::caption, font()));
    PaletteTint::apply(*explorerNote, QPalette::WindowText, Palette::secondaryInk);

    leading_->setObjectName(QStringLiteral("leading"));
    choose_->setObjectName(QStringLiteral("choose"));
    review_->setObjectName(QStringLiteral("reviewSweep"));
    // Return presses the sheet's action wherever the focus is, never a focused other button.
    for (QPushButton* button : {leading_, choose_, review_, unlock_}) button->setAutoDefault(false);
    // Everything but the buttons scrolls where the screen is too low for it (a long list of
    // descriptors it can't use, at a large font).
    auto* sheetLayout = new SheetLayout(*this, sheetWidth, 24, 18);
    QHBoxLayout* buttons = sheetLayout->buttons();
    buttons->addStretch(1);
    buttons->addWidget(leading_);
    buttons->addWidget(choose_);
    buttons->addWidget(review_);
    QVBoxLayout* layout = sheetLayout->body();
    layout->addLayout(header);
    layout->addWidget(hint_);
    layout->addWidget(walletRow_);
    layout->addWidget(passphraseBlock_);
    layout->addWidget(busyRow_);
    layout->addLayout(summarySlot_);
    layout->addLayout(skippedSlot_);
    layout->addWidget(errorLine_);
    layout->addWidget(explorerNote);

    connect(leading_, &QPushButton::clicked, this, &QDialog::reject);
    connect(choose_, &QPushButton::clicked, this, &ImportWalletDatSheet::choose);
    connect(review_, &QPushButton::clicked, &import_, &WalletFileImport::reviewSweep);
    connect(unlock_, &QPushButton::clicked, this, &ImportWalletDatSheet::unlock);
    connect(passphrase_, &QLineEdit::returnPressed, this, &ImportWalletDatSheet::unlock);
    connect(passphrase_, &QLineEdit::textChanged, this, &ImportWalletDatSheet::redraw);
    connect(&import_, &WalletFileImport::changed, this, &ImportWalletDatSheet::redraw);
    redraw();
}

ImportWalletDatSheet::~ImportWalletDatSheet() {
    closing_ = true;
    passphrase_->setText(QString());
    import_.end();
}

void ImportWalletDatSheet::choose() {
    if (state().busy || chooser_) return;
    // The sheet can close while the chooser runs (a screen reader presses Cancel, which the
    // chooser's modality doesn't hold back): closing it closes the chooser, and when the
    // sheet is gone by the time the chooser returns, nothing here is touched.
    const QPointer<ImportWalletDatSheet> self(this);
    chooser_ = new WalletFileDialog(this);
    const bool accepted = chooser_->exec() == QDialog::Accepted;
    if (!self) return;
    std::optional<QString> chosen;
    QPointer<QWindow> chooserWindow;
    if (chooser_) {
        if (accepted) chosen = chooser_->chosen();
        chooserWindow = chooser_->windowHandle();
        chooser_->deleteLater();
        chooser_ = nullptr;
    }
    if (closing_) return;
    // The keyboard comes back to the sheet once the event loop is back. The window system may
    // learn of the chooser's going later and hand the keyboard to the window under the sheet:
    // the sheet takes it back from the first such window, once.
    QTimer::singleShot(0, this, &ImportWalletDatSheet::takeKeyboard);
    disconnect(reclaim_);
    reclaim_ = connect(qApp, &QGuiApplication::focusWindowChanged, this,
                       [this, chooserWindow](QWindow* now) {
                           if (now == nullptr || now == chooserWindow) return;
                           disconnect(reclaim_);
                           if (now != windowHandle()) takeKeyboard();
                       });
    if (!chosen) return;
    takeFile(*chosen);
}

void ImportWalletDatSheet::takeKeyboard() {
    if (closing_ || !isVisible()) return;
    // Asked of the window system even where Qt takes the sheet for the active window still:
    // the chooser's going may not have reached it yet.
    if (QWindow* window = windowHandle()) window->requestActivate();
    const QWidget* before = QApplication::focusWidget();
    placeFocus(false);
    QWidget* focused = focusWidget();
    if (focused == nullptr) return;
    focused->setFocus(Qt::ActiveWindowFocusReason);
    // Where the sheet was active all along and kept its focus, nothing moved and nothing was
    // said: a screen reader hears where the keyboard is now that the chooser has gone.
    if (isActiveWindow() && QApplication::focusWidget() == before) {
        QAccessibleEvent said(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&said);
    }
}

void ImportWalletDatSheet::takeFile(const QString& path) {
    import_.take(path);
}

void ImportWalletDatSheet::unlock() {
    if (passphrase_->text().isEmpty() || !state().needsPassphrase()) return;
    import_.unlock(takeText(*passphrase_));
}

void ImportWalletDatSheet::done(int result) {
    closing_ = true;
    if (chooser_) chooser_->reject();
    passphrase_->setText(QString());
    import_.end();
    QDialog::done(result);
}

void ImportWalletDatSheet::showFound() {
    const WalletFileImport::State& now = state();
    const WalletDatSession* session = now.found ? now.session.get() : nullptr;
    if (session == summaryOf_) return;
    retire(summary_);
    summary_ = nullptr;
    summaryOf_ = session;
    if (session) {
        summary_ = new FoundCoinsSummary(model_, *now.found, now.immature, *session, this);
        summarySlot_->addWidget(summary_);
        // What the scan found is said as it shows: the keyboard stays on Close.
        for (LiveLabel* outcome : summary_->findChildren<LiveLabel*>()) announceAnew(*outcome);
        summary_->show();
    }
}

void ImportWalletDatSheet::showSkipped() {
    const WalletFileImport::State& now = state();
    const WalletDatSession* session =
        now.session && !now.session->skipped.empty() ? now.session.get() : nullptr;
    if (session == skippedOf_) return;
    retire(skipped_);
    skipped_ = nullptr;
    skippedOf_ = session;
    if (session) {
        skipped_ = new SkippedDescriptorList(session->skipped, this);
        skippedSlot_->addWidget(skipped_);
    }
}

void ImportWalletDatSheet::redraw() {
    // What the import lets go as the sheet closes stays on screen until the sheet has gone.
    if (closing_) return;
    const WalletFileImport::State& now = state();
    if (now.handedOff) {
        accept();
        return;
    }
    showFound();
    showSkipped();
    hint_->setVisible(!now.file);
    walletRow_->setVisible(now.file.has_value());
    if (now.file) path_->setFullText(QFileInfo(*now.file).absoluteFilePath());
    const bool passphraseAppeared = now.needsPassphrase() && passphraseBlock_->isHidden();
    passphraseBlock_->setVisible(now.needsPassphrase());
    unlock_->setEnabled(!passphrase_->text().isEmpty() && !now.busy);
    busyRow_->setVisible(now.busy.has_value());
    // Each step of the work is said as it comes, while the keyboard stays where it is.
    if (now.busy && *now.busy != busyText_->text()) {
        busyText_->say(*now.busy);
    } else if (!now.busy) {
        busyText_->clear();
    }
    errorLine_->setResult(now.error ? std::optional(ActionResult{false, *now.error})
                                    : std::nullopt);

    leading_->setText(now.found || now.error ? QStringLiteral("Close") : QStringLiteral("Cancel"));
    const bool offersChoose = !now.file || (!now.session && !now.needsPassphrase() && !now.busy);
    const bool offersReview = !offersChoose && now.found && !now.found->empty();
    choose_->setVisible(offersChoose);
    review_->setVisible(offersReview);
    choose_->setEnabled(!now.busy);
    review_->setEnabled(!now.busy);
    choose_->setDefault(offersChoose);
    review_->setDefault(offersReview);
    placeFocus(passphraseAppeared);
}

void ImportWalletDatSheet::placeFocus(bool passphraseAppeared) {
    if (passphraseAppeared) {
        passphrase_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A control hidden or disabled while it had the focus would still take the keys typed
    // into the sheet (Space presses a hidden button) while the sheet wasn't the active window.
    const QWidget* focused = focusWidget();
    if (focused && focused->isVisibleTo(this) && focused->isEnabled()) return;
    for (QWidget* next : {static_cast<QWidget*>(choose_), static_cast<QWidget*>(review_),
                          static_cast<QWidget*>(leading_)}) {
        if (next->isVisibleTo(this) && next->isEnabled()) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace kesto
