#include "shell/settings_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "components/awaited_action.h"
#include "components/copy_button.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/reflow_row.h"
#include "components/result_line.h"
#include "components/screen_bound_message_box.h"
#include "components/text_style.h"
#include "components/view_style.h"
#include "components/word_wrap_label.h"
#include "model/app_model.h"
#include "services/bridge/api.h"
#include "services/core_client/wallet_core.h"
#include "services/detached_task.h"
#include "services/secret_bytes.h"
#include "services/user_error.h"
#include "shell/build_info.h"
#include "shell/import_wallet_dat_section.h"
#include "shell/shell_log.h"
#include "shell/shell_messages.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int serverFieldWidth = 320;

// The wallet key in WIF, unlocked with the passphrase; the key itself is wiped once converted.
QCoro::Task<SecretBytes> unlockedWif(AppModel& model) {
    SecretBytes key = co_await model.unlockKey(shell_message::showKeyReason());
    SecretBytes wif = WalletCore::wif(key);
    key.wipe();
    co_return wif;
}

QLabel* titleLabel(const QString& text, QWidget* parent) {
    auto* label = new WordWrapLabel(text, parent);
    label->setFont(blockTitleFont(parent->font()));
    return label;
}

QLabel* textLabel(const QString& text, QWidget* parent) {
    auto* label = new WordWrapLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
    QLabel* label = textLabel(text, parent);
    PaletteTint::apply(*label, QPalette::WindowText, Palette::secondaryInk);
    return label;
}

QVBoxLayout* section(QLabel* title) {
    auto* layout = new QVBoxLayout;
    layout->setSpacing(8);
    layout->addWidget(title);
    return layout;
}

QPushButton* button(const QString& text, QWidget* parent) {
    auto* made = new QPushButton(text, parent);
    made->setAutoDefault(false);
    return made;
}

}  // namespace

SettingsView::SettingsView(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      keyBox_(new QWidget(this)),
      key_(new QLabel(keyBox_)),
      copyKey_(new CopyButton(QString(), CopyButton::Content::secret, keyBox_)),
      hideKey_(button(QStringLiteral("Hide"), keyBox_)),
      showKey_(button(QStringLiteral("Show key (passphrase)"), this)),
      server_(new QLineEdit(this)),
      saveServer_(button(QStringLiteral("Save"), this)),
      importSection_(new ImportWalletDatSection(model, this)),
      remove_(button(QStringLiteral("Remove wallet from this computer\u2026"), this)),
      result_(new ResultLine(this)),
      version_(new QLabel(this)),
      updates_(button(QStringLiteral("Check for updates"), this)) {
    key_->setTextFormat(Qt::PlainText);
    key_->setFont(Palette::mono());
    key_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The key is no text of the accessibility tree: every program on the accessibility bus may
    // read the tree, and each read leaves copies of the text that nothing here can wipe.
    key_->setAccessibleName(QStringLiteral("Key"));
    key_->setAccessibleDescription(shell_message::keyNotReadAloud());
    copyKey_->setAutoDefault(false);
    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(8);
    keyRow->addWidget(key_);
    keyRow->addWidget(copyKey_);
    keyRow->addStretch(1);
    auto* keyBoxLayout = new QVBoxLayout(keyBox_);
    keyBoxLayout->setContentsMargins(0, 0, 0, 0);
    keyBoxLayout->setSpacing(8);
    keyBoxLayout->addLayout(keyRow);
    keyBoxLayout->addWidget(hideKey_, 0, Qt::AlignLeft);
    keyBox_->setVisible(false);

    QVBoxLayout* keySection = section(titleLabel(QStringLiteral("Back up your key"), this));
    keySection->addWidget(textLabel(shell_message::backUpKeyAdvice(), this));
    keySection->addWidget(keyBox_);
    keySection->addWidget(showKey_, 0, Qt::AlignLeft);

    server_->setPlaceholderText(QStringLiteral("Server"));
    server_->setAccessibleName(QStringLiteral("Server"));
    server_->setMaximumWidth(designWidth(serverFieldWidth, font()));
    server_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText |
                                 Qt::ImhNoAutoUppercase);
    auto* serverRow = new QHBoxLayout;
    serverRow->setSpacing(8);
    // The field takes the room up to its width, and the stretch only what is left after it.
    serverRow->addWidget(server_, 1);
    serverRow->addWidget(saveServer_);
    serverRow->addStretch(0);

    QVBoxLayout* bridgeSection = section(titleLabel(QStringLiteral("Bridge"), this));
    bridgeSection->addWidget(captionLabel(shell_message::bridgeExplanation(), this));
    bridgeSection->addLayout(serverRow);

    PaletteTint::apply(*remove_, QPalette::ButtonText, Palette::danger);
    QVBoxLayout* removeSection = section(titleLabel(QStringLiteral("Remove the wallet"), this));
    removeSection->addWidget(captionLabel(shell_message::removeExplanation(), this));
    removeSection->addWidget(remove_, 0, Qt::AlignLeft);

    const QFont caption = styledFont(TextStyle::caption, font());
    version_->setTextFormat(Qt::PlainText);
    version_->setFont(caption);
    version_->setText(QStringLiteral("KESTO Wallet ") + buildInfo().shortVersion);
    PaletteTint::apply(*version_, QPalette::WindowText, Palette::secondaryInk);
    updates_->setFont(caption);
    makeLinkStyled(*updates_);
    updates_->setEnabled(updaterConfigured());
    auto* versionRow = new ReflowRow(8);
    versionRow->addWidget(version_);
    versionRow->addWidget(updates_);
    versionRow->setAlignment(updates_, Qt::AlignLeft);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(28);
    layout->addLayout(keySection);
    layout->addLayout(bridgeSection);
    layout->addWidget(importSection_);
    layout->addLayout(removeSection);
    layout->addWidget(result_);
    layout->addLayout(versionRow);
    layout->addStretch(1);

    connect(showKey_, &QPushButton::clicked, this,
            [this] { runDetached(showKey(), lcShell(), "Showing the key"); });
    connect(hideKey_, &QPushButton::clicked, this, &SettingsView::hideWif);
    connect(saveServer_, &QPushButton::clicked, this, &SettingsView::applyServer);
    connect(server_, &QLineEdit::returnPressed, this, &SettingsView::applyServer);
    connect(remove_, &QPushButton::clicked, this, &SettingsView::confirmRemoving);
    connect(updates_, &QPushButton::clicked, this, &SettingsView::checkForUpdates);
    server_->setText(model_.server().toString());
}

SettingsView::~SettingsView() {
    hideWif();
}

void SettingsView::showEvent(QShowEvent* event) {
    // The field starts from the server in use whenever the screen comes into view, but not
    // when the window is merely restored.
    if (!event->spontaneous()) server_->setText(model_.server().toString());
    QWidget::showEvent(event);
}

void SettingsView::applyServer() {
    // A pasted address often brings a space or a line break along.
    const QString typed = server_->text().trimmed();
    const QUrl url(typed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "https"_L1) {
        setResult(ActionResult{false, shell_message::useHttps()});
        return;
    }
    if (carriesUserInfo(url)) {
        setResult(ActionResult{false, shell_message::noUserInfo()});
        return;
    }
    // Whether the new bridge answers shows in the chain status, not here.
    try {
        runDetached(model_.setServer(url), lcShell(), "Changing the server");
    } catch (const UserError& error) {
        setResult(ActionResult{false, error.message()});
        return;
    }
    const QString host = url.host(QUrl::FullyEncoded);
    setResult(ActionResult{true, shell_message::connectedTo(host.isEmpty() ? typed : host)});
}

QCoro::Task<> SettingsView::showKey() {
    return awaitAction(
        *this, [this] { return unlockedWif(model_); },
        [this](const SecretBytes& wif) { showWif(wif); },
        {.showFailure = [this](const QString& failure) {
            setResult(ActionResult{false, failure});
        }});
}

void SettingsView::showWif(const SecretBytes& wif) {
    hideWif();
    shownWif_ = QString::fromLatin1(wif.view());
    key_->setText(shownWif_);
    copyKey_->setCopyText(shownWif_);
    // The button goes; the keyboard moves on to the key it showed, not down the screen.
    const bool focusOnShow = window()->focusWidget() == showKey_;
    keyBox_->setVisible(true);
    if (focusOnShow) key_->setFocus();
    showKey_->setVisible(false);
}

void SettingsView::hideWif() {
    key_->clear();
    copyKey_->setCopyText(QString());
    // Once the label and the button let go, the characters are this view's alone to wipe (the
    // clipboard copies its own). Through constData, which never detaches: data() would wipe a
    // fresh copy if anything still shared them, and leave these as they are.
    if (!shownWif_.isEmpty()) {
        wipeBytes(const_cast<QChar*>(shownWif_.constData()),
                  static_cast<std::size_t>(shownWif_.size()) * sizeof(QChar));
    }
    shownWif_.clear();
    const bool focusInKey = keyBox_->isAncestorOf(window()->focusWidget());
    showKey_->setVisible(true);
    if (focusInKey) showKey_->setFocus();
    keyBox_->setVisible(false);
}

void SettingsView::confirmRemoving() {
    if (confirmRemove_) return;
    confirmRemove_ = new ScreenBoundMessageBox(this);
    confirmRemove_->setWindowModality(Qt::WindowModal);
    confirmRemove_->setWindowTitle(shell_message::removeQuestion());
    confirmRemove_->setText(confirmRemove_->windowTitle());
    confirmRemove_->setInformativeText(shell_message::removeConfirmation());
    QPushButton* confirm =
        confirmRemove_->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    QPushButton* cancel =
        confirmRemove_->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    PaletteTint::apply(*confirm, QPalette::ButtonText, Palette::danger);
    // The safe answer is the default: Return and Escape both cancel, and only a deliberate
    // press of the destructive button goes on.
    confirm->setAutoDefault(false);
    confirmRemove_->setDefaultButton(cancel);
    confirmRemove_->setEscapeButton(cancel);
    connect(confirmRemove_, &QMessageBox::buttonClicked, this,
            [this, confirm](QAbstractButton* clicked) {
                if (clicked == confirm) {
                    runDetached(removeWallet(), lcShell(), "Removing the wallet");
                }
            });
    connect(confirmRemove_, &QDialog::finished, this, [this] {
        confirmRemove_->deleteLater();
        confirmRemove_ = nullptr;
    });
    confirmRemove_->open();
    cancel->setFocus();
}

QCoro::Task<> SettingsView::removeWallet() {
    // Success needs no sentence: the window turns to onboarding.
    return awaitAction(
        *this, [this] { return model_.removeWallet(); }, [] {},
        {.showFailure = [this](const QString& failure) {
            setResult(ActionResult{false, failure});
        }});
}

void SettingsView::setResult(std::optional<ActionResult> result) {
    result_->setResult(std::move(result));
}

}  // namespace kesto
