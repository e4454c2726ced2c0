/*
 * Lays out the settings block and runs the import sheet from it, one sheet at a time. A sweep
 * announced by the sheet's import is only stored in `prepared_`; the sheet's `finished` signal
 * leads to `sheetClosed`, which lets go of the sheet and then calls `handOff` to pass the sweep to
 * the model. The button follows the model's address and is disabled without one.
 */
#include "shell/import_wallet_dat_section.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"
#include "components/view_style.h"
#include "components/word_wrap_label.h"
#include "model/app_model.h"
#include "services/explorer.h"
#include "shell/import_wallet_dat_sheet.h"
#include "shell/shell_messages.h"

namespace kesto {

ImportWalletDatSection::ImportWalletDatSection(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      import_(
          new QPushButton(QStringLiteral("Import a Litecoin Core wallet (wallet.dat)…"), this)) {
    auto* title = new WordWrapLabel(QStringLiteral("Import a Litecoin Core wallet"), this);
    title->setFont(blockTitleFont(font()));

    auto* about = new WordWrapLabel(shell_message::importExplanation(), this);
    about->setObjectName(QStringLiteral("about"));

    auto* note = new WordWrapLabel(shell_message::explorerNote(explorerUrl().host()), this);
    note->setObjectName(QStringLiteral("explorerNote"));
    note->setFont(styledFont(TextStyle::callout, font()));
    PaletteTint::apply(*note, QPalette::WindowText, Palette::secondaryInk);

    for (QLabel* label : {title, about, note}) label->setTextFormat(Qt::PlainText);
    import_->setObjectName(QStringLiteral("import"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(title);
    layout->addWidget(about);
    layout->addWidget(note);
    layout->addWidget(import_, 0, Qt::AlignLeft);

    connect(import_, &QPushButton::clicked, this, &ImportWalletDatSection::startImport);
    connect(&model_, &AppModel::addressChanged, this, &ImportWalletDatSection::updateButton);
    updateButton();
}

// The sheet is a child widget, so left alone it would be deleted by the QWidget base destructor,
// after `prepared_`, which the lambda in `startImport` writes to, is gone. With no sheet open this
// deletes null, which does nothing.
ImportWalletDatSection::~ImportWalletDatSection() {
    // Before this section's state goes: the sheet's import may still hand a sweep on.
    delete sheet_.data();
}

void ImportWalletDatSection::startImport() {
    // The method is public, so the disabled button alone doesn't keep out a call without an
    // address or a second sheet.
    if (sheet_ || !model_.address()) return;
    sheet_ = new ImportWalletDatSheet(model_, this);
    connect(&sheet_->import(), &WalletFileImport::sweepPrepared, this,
            [this](const PendingPayment& sweep) { prepared_ = sweep; });
    connect(sheet_, &QDialog::finished, this, &ImportWalletDatSection::sheetClosed);
    // `open` returns at once, so the outcome arrives through the connections above, which have to
    // be in place first.
    sheet_->open();
}

void ImportWalletDatSection::handOff() {
    if (!prepared_) return;
    PendingPayment payment = std::move(*prepared_);
    // Moving the value out leaves the optional engaged, so it is reset, and before `setReview`
    // runs: a further `handOff` then finds nothing and can't submit the same sweep twice.
    prepared_.reset();
    model_.setReview(std::move(payment));
}

void ImportWalletDatSection::sheetClosed() {
    // This runs inside a signal of the sheet, so deletion waits for the event loop. The pointer is
    // cleared by hand because QPointer turns null only on the actual deletion, and `importing`
    // would stay true until then.
    if (sheet_) sheet_->deleteLater();
    sheet_ = nullptr;
    handOff();
}

void ImportWalletDatSection::updateButton() {
    import_->setEnabled(model_.address().has_value());
}

}  // namespace kesto
