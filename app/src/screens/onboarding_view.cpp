#include "screens/onboarding_view.h"

#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "components/awaited_action.h"
#include "components/litecoin_coin_view.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/prominent_button.h"
#include "components/result_line.h"
#include "components/text_style.h"
#include "components/word_wrap_label.h"
#include "model/app_model.h"
#include "model/model_messages.h"
#include "services/core_client/wallet_core.h"
#include "services/detached_task.h"
#include "services/user_error.h"
#include "services/vault/key_vault.h"

namespace kesto {
namespace {

constexpr int columnWidth = 440;
constexpr int leastButtonWidth = 220;
constexpr int coinSide = 132;

QLabel* wrappedLine(const QString& text, QWidget* parent) {
    auto* label = new WordWrapLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The point size that is to `body` as `points` are to the usual body text of 13 points.
qreal scaled(const QFont& body, qreal points) {
    return (body.pointSizeF() > 0 ? body.pointSizeF() : 10) * points / 13;
}

// A block of the column's width: the window is never narrower, and a wrapped line in a centred
// column only gets its full height at a width of its own.
QWidget* narrowBlock(int width, QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setFixedWidth(width);
    return block;
}

// A text of hex digits is meant as a hex key, whatever its length: it is told what a hex key is
// rather than what Base58 allows. A text that could be WIF (51 or 52 characters, none a "0",
// which Base58 leaves out) is left to the key parser.
std::optional<QString> hexKeyProblem(QStringView typed) {
    const QStringView text = typed.trimmed();
    const auto allHex = [](QStringView digits) {
        return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        });
    };
    if (text.size() > 2 && text.startsWith(u"0x", Qt::CaseInsensitive) && allHex(text.mid(2))) {
        return QStringLiteral("A hex key is its 64 digits alone: leave out the 0x.");
    }
    if (!allHex(text) || text.size() == 64) return std::nullopt;
    if ((text.size() == 51 || text.size() == 52) && !text.contains(u'0')) return std::nullopt;
    return QStringLiteral("A hex key has 64 digits; this one has %1.").arg(text.size());
}

}  // namespace

OnboardingView::OnboardingView(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      create_(new ProminentButton(QStringLiteral("Create a new wallet"), this)),
      key_(new QLineEdit(this)),
      import_(new QPushButton(QStringLiteral("Import"), this)),
      held_(wrappedLine(model_message::walletExists(), this)),
      earlierSetup_(wrappedLine(QStringLiteral("An earlier setup stopped after you chose its "
                                               "passphrase. Creating or importing a wallet now "
                                               "finishes that setup, with the passphrase you "
                                               "chose then."),
                                this)),
      open_(new ProminentButton(QStringLiteral("Open this wallet"), this)),
      result_(new ResultLine(this)),
      noKeyStore_(wrappedLine(QStringLiteral("This computer has no protected key store, so the "
                                             "wallet can't protect a key here."),
                              this)) {
    auto* coin = new LitecoinCoinView(coinSide, this);
    auto* shadow = new QGraphicsDropShadowEffect(coin);
    shadow->setColor(QColor(0, 0, 0, qRound(0.18 * 255)));
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 4);
    coin->setGraphicsEffect(shadow);

    auto* name = new QLabel(QStringLiteral("KESTO Wallet"), this);
    QFont nameFont = font();
    nameFont.setPointSizeF(scaled(nameFont, 30));
    nameFont.setWeight(QFont::Black);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignHCenter);
    auto* pitch = wrappedLine(
        QStringLiteral("One key for Litecoin and KESTO, and the bridge between them. Your key is "
                       "protected by your passphrase and never leaves this computer."),
        this);
    pitch->setAlignment(Qt::AlignHCenter);
    const int columnWide = designWidth(columnWidth, font());
    pitch->setFixedWidth(columnWide);
    PaletteTint::apply(*pitch, QPalette::WindowText, Palette::secondaryInk);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(name, 0, Qt::AlignHCenter);
    titles->addWidget(pitch, 0, Qt::AlignHCenter);

    for (QPushButton* button : {create_, open_}) {
        button->setMinimumWidth(designWidth(leastButtonWidth, font()));
        button->setAutoDefault(false);
        QFont large = button->font();
        large.setPointSizeF(scaled(large, 15));
        button->setFont(large);
        button->setMinimumHeight(button->sizeHint().height() + 8);
    }
    // Each task ends on its own and checks that the view is still there.
    connect(create_, &QPushButton::clicked, this,
            [this] { runDetached(createWallet(), lcComponents(), "Creating a wallet"); });
    connect(open_, &QPushButton::clicked, this,
            [this] { runDetached(openWallet(), lcComponents(), "Opening the wallet"); });

    auto* importBlock = narrowBlock(columnWide, this);
    auto* importLabel = new WordWrapLabel(
        QStringLiteral("Or import a key you already have (WIF or hex)"), importBlock);
    QFont labelFont = styledFont(TextStyle::subheadline, font());
    labelFont.setWeight(QFont::Medium);
    importLabel->setFont(labelFont);
    key_->setParent(importBlock);
    key_->setEchoMode(QLineEdit::Password);
    key_->setPlaceholderText(QStringLiteral("Key"));
    key_->setAccessibleName(QStringLiteral("Key"));
    key_->setFont(Palette::mono());
    import_->setParent(importBlock);
    import_->setAutoDefault(false);
    import_->setEnabled(false);
    connect(key_, &QLineEdit::textChanged, this, [this](const QString& text) {
        import_->setEnabled(!text.isEmpty());
        // What was said of the key before is not said of this one.
        result_->setResult(std::nullopt);
    });
    connect(import_, &QPushButton::clicked, this,
            [this] { runDetached(importKey(), lcComponents(), "Importing a key"); });
    // Return in the field imports the typed key, as the button beside it does.
    connect(key_, &QLineEdit::returnPressed, import_, &QPushButton::click);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(key_, 1);
    row->addWidget(import_);
    auto* importLayout = new QVBoxLayout(importBlock);
    importLayout->setContentsMargins(0, 0, 0, 0);
    importLayout->setSpacing(6);
    importLayout->addWidget(importLabel);
    importLayout->addLayout(row);

    held_->setAlignment(Qt::AlignHCenter);
    held_->setFixedWidth(columnWide);
    earlierSetup_->setAlignment(Qt::AlignHCenter);
    earlierSetup_->setFixedWidth(columnWide);
    PaletteTint::apply(*held_, QPalette::WindowText, Palette::danger);
    result_->setFixedWidth(columnWide);
    noKeyStore_->setFixedWidth(columnWide);
    PaletteTint::apply(*noKeyStore_, QPalette::WindowText, Palette::danger);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(22);
    column->addStretch(1);
    column->addWidget(coin, 0, Qt::AlignHCenter);
    column->addLayout(titles);
    column->addWidget(held_, 0, Qt::AlignHCenter);
    column->addWidget(earlierSetup_, 0, Qt::AlignHCenter);
    column->addWidget(create_, 0, Qt::AlignHCenter);
    column->addWidget(open_, 0, Qt::AlignHCenter);
    column->addWidget(importBlock, 0, Qt::AlignHCenter);
    column->addWidget(result_, 0, Qt::AlignHCenter);
    column->addWidget(noKeyStore_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // A wrapped key without its address: creating or importing would be refused, so the one way
    // on is to open that wallet.
    const bool held = QFile::exists(walletKeyURL());
    held_->setVisible(held);
    open_->setVisible(held);
    create_->setVisible(!held);
    importBlock->setVisible(!held);
    // A setup killed between its two files left the vault's sealed key, which the next store
    // reuses without asking: the user is told whose passphrase that is.
    earlierSetup_->setVisible(!held && QFile::exists(enclaveKeyURL()));
    noKeyStore_->hide();
    runDetached(showWhetherKeyStoreReady(), lcComponents(),
                "Asking whether the key store is ready");
}

QCoro::Task<> OnboardingView::showWhetherKeyStoreReady() {
    const QPointer<OnboardingView> self(this);
    QCoro::Task<bool> asked = model_.keyStoreReady();
    const bool ready = co_await std::move(asked);
    if (!self) co_return;
    noKeyStore_->setVisible(!ready);
}

void OnboardingView::focusFirstChoice() {
    (open_->isVisibleTo(this) ? open_ : create_)->setFocus();
}

QCoro::Task<> OnboardingView::createWallet() {
    return awaitAction(
        *this, [this] { return model_.createWallet(WalletCore::newKey()); }, [] {},
        {.begin = [this] { begin(); },
         .showFailure = [this](const QString& failure) { fail(failure); },
         .end = [this] { end(); }});
}

QCoro::Task<> OnboardingView::importKey() {
    if (const std::optional<QString> problem = hexKeyProblem(key_->text())) {
        fail(*problem);
        return []() -> QCoro::Task<> { co_return; }();
    }
    return awaitAction(
        *this, [this] { return model_.createWallet(WalletCore::parseKey(key_->text())); },
        [this] { key_->clear(); },
        {.begin = [this] { begin(); },
         .showFailure = [this](const QString& failure) { fail(failure); },
         .end = [this] { end(); }});
}

void OnboardingView::begin() {
    // A failure of the key typed before is not this wallet's.
    result_->setResult(std::nullopt);
    for (QWidget* control : {static_cast<QWidget*>(create_), static_cast<QWidget*>(import_),
                             static_cast<QWidget*>(key_)}) {
        control->setEnabled(false);
    }
}

void OnboardingView::end() {
    create_->setEnabled(true);
    key_->setEnabled(true);
    import_->setEnabled(!key_->text().isEmpty());
}

QCoro::Task<> OnboardingView::openWallet() {
    return awaitAction(
        *this, [this] { return model_.openWallet(); }, [] {},
        {.begin =
             [this] {
                 open_->setEnabled(false);
                 result_->setResult(std::nullopt);
             },
         .showFailure = [this](const QString& failure) { fail(failure); },
         .end = [this] { open_->setEnabled(true); }});
}

void OnboardingView::fail(const QString& message) {
    result_->setResult(ActionResult{false, message});
}

}  // namespace kesto
