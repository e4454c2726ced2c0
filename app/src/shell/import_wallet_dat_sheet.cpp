#include "shell/import_wallet_dat_sheet.h"

#include <QFileInfo>
#include <QFuture>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "components/action_result.h"
#include "components/awaited_action.h"
#include "components/middle_elided_label.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/prominent_button.h"
#include "components/result_line.h"
#include "components/symbol_image.h"
#include "components/text_style.h"
#include "components/view_style.h"
#include "model/app_model.h"
#include "services/bridge/explorer.h"
#include "services/core_client/core_error.h"
#include "services/core_client/wallet_core.h"
#include "services/secret_bytes.h"
#include "shell/found_coins_summary.h"
#include "shell/skipped_descriptor_list.h"
#include "shell/wallet_file_dialog.h"

namespace kesto {
namespace {

QLabel* wrapping(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

QString grouped(qsizetype n) {
    return QLocale().toString(static_cast<qint64>(n));
}

// A passphrase on its way to the core, overwritten once it is no longer needed.
void wipe(QString& text) {
    if (!text.isEmpty() && text.isDetached()) {
        wipeBytes(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    }
    text.clear();
}

// The inspection of a wallet file off the main thread: its answer or the sentence it failed
// with.
struct InspectOutcome {
    std::optional<WalletDatInfo> info;
    QString failure;
};

// The opening of a wallet file off the main thread: its session or its failure.
struct OpenOutcome {
    std::optional<WalletDatSession> session;
    std::exception_ptr failure;
};

}  // namespace

ImportWalletDatSheet::ImportWalletDatSheet(AppModel& model, std::optional<PendingPayment>& prepared,
                                           QWidget* parent)
    : QDialog(parent),
      model_(model),
      prepared_(prepared),
      hint_(wrapping(QStringLiteral("Choose the wallet.dat file, or its wallet folder. A copy is "
                                    "best (Litecoin Core's backupwallet makes one): Litecoin Core "
                                    "must not have the wallet open."),
                     this, "hint")),
      walletRow_(new QWidget(this)),
      path_(new MiddleElidedLabel(walletRow_)),
      passphraseBlock_(new QWidget(this)),
      passphrase_(new QLineEdit(passphraseBlock_)),
      unlock_(new QPushButton(QStringLiteral("Unlock"), passphraseBlock_)),
      busyRow_(new QWidget(this)),
      busyText_(wrapping(QString(), busyRow_, "busy")),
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
    auto* subtitle = wrapping(QStringLiteral("Every coin it holds, swept into this wallet."), this);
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
    passphraseLayout->addWidget(
        wrapping(QStringLiteral("This wallet is encrypted. Enter its passphrase (it isn't saved)."),
                 passphraseBlock_));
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
    PaletteTint::apply(*busyText_, QPalette::WindowText, Palette::secondaryInk);
    busyLayout->addWidget(busyText_, 1);

    summarySlot_->setContentsMargins(0, 0, 0, 0);
    skippedSlot_->setContentsMargins(0, 0, 0, 0);

    const QString note = QStringLiteral("Looking up old coins may ask the public explorer ") +
                         explorerUrl().host() +
                         QStringLiteral(
                             " for transaction data. Every transaction is checked "
                             "against its id; it sees which transactions are looked "
                             "up, never your keys.");
    auto* explorerNote = wrapping(note, this, "explorerNote");
    explorerNote->setFont(styledFont(TextStyle::caption, font()));
    PaletteTint::apply(*explorerNote, QPalette::WindowText, Palette::secondaryInk);

    leading_->setObjectName(QStringLiteral("leading"));
    choose_->setObjectName(QStringLiteral("choose"));
    review_->setObjectName(QStringLiteral("reviewSweep"));
    // Return presses the sheet's action wherever the focus is, never a focused other button.
    for (QPushButton* button : {leading_, choose_, review_, unlock_}) button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(leading_);
    buttons->addWidget(choose_);
    buttons->addWidget(review_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    // 560 wide with the margins, as tall as what it shows now.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addSpacerItem(new QSpacerItem(512, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->addLayout(header);
    layout->addWidget(hint_);
    layout->addWidget(walletRow_);
    layout->addWidget(passphraseBlock_);
    layout->addWidget(busyRow_);
    layout->addLayout(summarySlot_);
    layout->addLayout(skippedSlot_);
    layout->addWidget(errorLine_);
    layout->addWidget(explorerNote);
    layout->addLayout(buttons);

    connect(leading_, &QPushButton::clicked, this, &QDialog::reject);
    connect(choose_, &QPushButton::clicked, this, &ImportWalletDatSheet::choose);
    connect(review_, &QPushButton::clicked, this, &ImportWalletDatSheet::reviewSweep);
    connect(unlock_, &QPushButton::clicked, this, &ImportWalletDatSheet::unlock);
    connect(passphrase_, &QLineEdit::returnPressed, this, &ImportWalletDatSheet::unlock);
    connect(passphrase_, &QLineEdit::textChanged, this, &ImportWalletDatSheet::redraw);
    redraw();
}

ImportWalletDatSheet::~ImportWalletDatSheet() {
    cleanUp();
}

bool ImportWalletDatSheet::needsPassphrase() const {
    return info_ && info_->encrypted && !session_ && !busy_;
}

void ImportWalletDatSheet::choose() {
    if (inspecting_) return;
    const std::optional<QString> chosen = WalletFileDialog::choose(this);
    // The keyboard comes back to the sheet, whichever window the desktop activates next.
    activateWindow();
    if (!chosen) return;
    takeFile(*chosen);
}

void ImportWalletDatSheet::takeFile(const QString& path) {
    if (inspecting_) return;
    inspect(path);
}

QCoro::Task<> ImportWalletDatSheet::inspect(QString path) {
    const QPointer<ImportWalletDatSheet> self(this);
    // The sheet shows what it showed until the answer, only without its actions.
    inspecting_ = true;
    redraw();
    auto outcome = std::make_shared<InspectOutcome>();
    QFuture<void> inspected = QtConcurrent::run([outcome, path] {
        try {
            outcome->info = WalletCore::inspectWalletDat(path);
        } catch (const UserError& failure) {
            outcome->failure = failure.message();
        }
    });
    co_await inspected;
    // An answer that comes after the sheet went away is dropped.
    if (!self || cleanedUp_) co_return;
    inspecting_ = false;
    error_.reset();
    setFound(std::nullopt);
    info_ = std::move(outcome->info);
    file_ = path;
    if (!info_) {
        file_.reset();
        error_ = outcome->failure;
        redraw();
        co_return;
    }
    redraw();
    if (!info_->encrypted) openWallet(std::nullopt);
}

void ImportWalletDatSheet::unlock() {
    if (passphrase_->text().isEmpty() || busy_ || !needsPassphrase()) return;
    QString typed = passphrase_->text();
    // setText, not clear(): it also drops the field's undo history.
    passphrase_->setText(QString());
    openWallet(std::move(typed));
}

void ImportWalletDatSheet::openWallet(std::optional<QString> passphrase) {
    if (!file_) return;
    auto secret = passphrase ? std::make_shared<QString>(std::move(*passphrase)) : nullptr;
    error_.reset();
    busy_ = QStringLiteral("Reading the wallet and deriving its addresses…");
    redraw();
    runOpen(*file_, std::move(secret), startWork());
}

QCoro::Task<> ImportWalletDatSheet::runOpen(QString path, std::shared_ptr<QString> passphrase,
                                            std::stop_token stop) {
    const QPointer<ImportWalletDatSheet> self(this);
    auto outcome = std::make_shared<OpenOutcome>();
    // Named, not awaited as a temporary: g++ 12 destroys the temporaries of a co_await operand
    // twice, which would release the outcome once too often.
    QFuture<void> opened = QtConcurrent::run([outcome, path, passphrase] {
        try {
            outcome->session = WalletCore::openWalletDat(
                path, passphrase ? std::optional<QStringView>(*passphrase) : std::nullopt);
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    });
    co_await opened;
    if (passphrase) wipe(*passphrase);

    if (outcome->session) {
        // A session that arrives after the sheet went away is closed at once.
        if (!self || stop.stop_requested()) {
            WalletCore::closeSession(outcome->session->id);
            co_return;
        }
        co_await checkOpened(std::move(*outcome->session), stop);
        co_return;
    }
    if (!self || stop.stop_requested()) co_return;
    error_ = failureSentence(outcome->failure);
    busy_.reset();
    redraw();
}

QCoro::Task<> ImportWalletDatSheet::checkOpened(WalletDatSession session, std::stop_token stop) {
    if (stop.stop_requested()) {
        WalletCore::closeSession(session.id);
        busy_.reset();
        redraw();
        co_return;
    }
    if (!session.addresses.empty() && !isMainnetAddress(session.addresses.front().address)) {
        WalletCore::closeSession(session.id);
        error_ = QStringLiteral("This wallet is for Litecoin ") + session.network +
                 QStringLiteral(", not mainnet, so its coins can't come here.");
        busy_.reset();
        redraw();
        co_return;
    }
    const qsizetype count = std::ssize(session.addresses);
    setSession(std::move(session));
    if (count == 0) {
        error_ = QStringLiteral("This wallet has no keys to look for coins with.");
        busy_.reset();
        redraw();
        co_return;
    }
    if (count > addressLimit) {
        error_ = QStringLiteral("This wallet has ") + grouped(count) +
                 QStringLiteral(" addresses; the bridge can look up at most ") +
                 grouped(addressLimit) +
                 QStringLiteral(" an hour. Import a smaller wallet, or ask for help.");
        busy_.reset();
        redraw();
        co_return;
    }
    co_await awaitAction(
        *this, [this, stop] { return scan(stop); }, [] {},
        {.showFailure = [this](const QString& failure) { error_ = failure; },
         .end =
             [this] {
                 busy_.reset();
                 redraw();
             },
         .describe = failureSentence,
         .stop = stop});
}

QCoro::Task<> ImportWalletDatSheet::scan(std::stop_token stop) {
    const QPointer<ImportWalletDatSheet> self(this);
    AppModel& model = model_;
    // Read in place, not copied: twelve thousand addresses are a copy the main thread feels.
    const std::vector<ScanAddress>& known = session_->addresses;
    const QString id = session_->id;
    busy_ = QStringLiteral("Looking for coins at ") + grouped(std::ssize(known)) +
            QStringLiteral(" addresses. This takes a minute or two…");
    redraw();
    std::vector<QString> addresses;
    addresses.reserve(known.size());
    for (const ScanAddress& address : known) addresses.push_back(address.address);
    const std::vector<ScannedCoin> scanned = co_await model.payments().scanCoins(
        std::move(addresses),
        [self](const QString& progress) {
            if (!self || self->cleanedUp_) return;
            self->busy_ = progress;
            self->redraw();
        },
        stop);
    if (!self || stop.stop_requested() || session_->id != id) co_return;
    setFound(foundCoins(session_->addresses, scanned));
}

void ImportWalletDatSheet::reviewSweep() {
    if (!session_ || !found_ || found_->empty() || busy_) return;
    error_.reset();
    busy_ = QStringLiteral("Fetching the coins' transactions and planning the sweep…");
    redraw();
    std::vector<SweepCoin> coins;
    coins.reserve(found_->size());
    for (const FoundCoin& found : *found_) {
        coins.push_back({found.coin.txid, found.coin.vout, found.address.keyRef});
    }
    runSweep(*session_, std::move(coins), startWork());
}

QCoro::Task<> ImportWalletDatSheet::runSweep(WalletDatSession session, std::vector<SweepCoin> coins,
                                             std::stop_token stop) {
    // A sweep prepared after the sheet went away is dropped: its session was closed with it.
    return awaitAction(
        *this,
        [this, session = std::move(session), coins = std::move(coins), stop]() mutable {
            return model_.payments().prepareSweep(std::move(session), std::move(coins), stop);
        },
        [this](PendingPayment payment) {
            prepared_ = std::move(payment);
            handedOff_ = true;
            busy_.reset();
            accept();
        },
        {.showFailure =
             [this](const QString& failure) {
                 error_ = failure;
                 busy_.reset();
                 redraw();
             },
         .describe = failureSentence,
         .stop = stop});
}

bool ImportWalletDatSheet::isMainnetAddress(const QString& address) {
    try {
        WalletCore::call({{QStringLiteral("op"), QStringLiteral("decodeAddress")},
                          {QStringLiteral("address"), address}});
        return true;
    } catch (...) {
        return false;
    }
}

void ImportWalletDatSheet::done(int result) {
    cleanUp();
    QDialog::done(result);
}

std::stop_token ImportWalletDatSheet::startWork() {
    work_.emplace();
    return work_->get_token();
}

QString ImportWalletDatSheet::failureSentence(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CoreError& error) {
        if (error.code() == u"wrongPassphrase") {
            return QStringLiteral("That passphrase doesn't unlock this wallet. Try again.");
        }
        return error.message();
    } catch (const UserError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

void ImportWalletDatSheet::setFound(std::optional<std::vector<FoundCoin>> found) {
    found_ = std::move(found);
    delete summary_;
    summary_ = nullptr;
    if (found_ && session_) {
        summary_ = new FoundCoinsSummary(model_, *found_, *session_, this);
        summarySlot_->addWidget(summary_);
    }
    redraw();
}

void ImportWalletDatSheet::setSession(WalletDatSession session) {
    session_ = std::move(session);
    delete skipped_;
    skipped_ = nullptr;
    if (!session_->skipped.empty()) {
        skipped_ = new SkippedDescriptorList(session_->skipped, this);
        skippedSlot_->addWidget(skipped_);
    }
    redraw();
}

void ImportWalletDatSheet::cleanUp() {
    if (cleanedUp_) return;
    cleanedUp_ = true;
    if (work_) work_->request_stop();
    passphrase_->setText(QString());
    if (!handedOff_ && session_) WalletCore::closeSession(session_->id);
}

void ImportWalletDatSheet::redraw() {
    hint_->setVisible(!file_);
    walletRow_->setVisible(file_.has_value());
    if (file_) path_->setFullText(QFileInfo(*file_).absoluteFilePath());
    const bool passphraseAppeared = needsPassphrase() && passphraseBlock_->isHidden();
    passphraseBlock_->setVisible(needsPassphrase());
    unlock_->setEnabled(!passphrase_->text().isEmpty() && !busy_ && !inspecting_);
    busyRow_->setVisible(busy_.has_value());
    busyText_->setText(busy_.value_or(QString()));
    errorLine_->setResult(error_ ? std::optional(ActionResult{false, *error_}) : std::nullopt);

    leading_->setText(found_ || error_ ? QStringLiteral("Close") : QStringLiteral("Cancel"));
    const bool offersChoose = !file_ || (!session_ && !needsPassphrase() && !busy_);
    const bool offersReview = !offersChoose && found_ && !found_->empty();
    choose_->setVisible(offersChoose);
    review_->setVisible(offersReview);
    choose_->setEnabled(!inspecting_);
    review_->setEnabled(!busy_ && !inspecting_);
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
