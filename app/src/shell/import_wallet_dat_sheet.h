#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

#include "model/found_coins.h"
#include "model/pending_payment.h"
#include "model/wallet_file_import.h"
#include "services/core_client/wallet_core_answers.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kesto {

class AppModel;
class FoundCoinsSummary;
class LiveLabel;
class MiddleElidedLabel;
class ResultLine;
class SkippedDescriptorList;
class WalletFileDialog;

// "Import a Litecoin Core wallet": draws the import's state, from choosing a wallet file to the
// coins found in it, and passes the user's steps to it. On "Review sweep" the import prepares
// the sweep of them all and hands it on (`WalletFileImport::sweepPrepared`), and the sheet
// closes.
//
// The import holds the wallet file's session and lets it go when the sheet goes away; it closes
// then unless a sweep handed off shares it. Work that finishes after the sheet went away is
// dropped.
class ImportWalletDatSheet : public QDialog {
    Q_OBJECT

  public:
    explicit ImportWalletDatSheet(AppModel& model, QWidget* parent = nullptr);
    ~ImportWalletDatSheet() override;

    // Asks for a wallet file or folder in the open dialog and takes it. The dialog closes
    // with the sheet.
    void choose();
    // Takes the wallet file or folder at `path`; while the core reads what it is, the sheet
    // shows its name and a busy line.
    void takeFile(const QString& path);
    // Opens the file with the passphrase in the field, which is emptied.
    void unlock();

    WalletFileImport& import() { return import_; }
    const WalletFileImport::State& state() const { return import_.state(); }

    // Closing the sheet in any way ends the import first.
    void done(int result) override;

  private:
    void redraw();
    void showFound();
    void showSkipped();
    // Keeps the keyboard on a control the user sees: the passphrase field as it appears, else
    // the one that had it, or the sheet's action when that one went away.
    void placeFocus(bool passphraseAppeared);
    // Activates the sheet with the focus on a control it shows, and says where that is.
    void takeKeyboard();

    AppModel& model_;
    WalletFileImport import_;
    bool closing_ = false;
    // The open dialog while it runs.
    QPointer<WalletFileDialog> chooser_;
    // Takes the keyboard back from the window the desktop hands it to as the chooser goes.
    QMetaObject::Connection reclaim_;

    QLabel* hint_;
    QWidget* walletRow_;
    MiddleElidedLabel* path_;
    QWidget* passphraseBlock_;
    QLineEdit* passphrase_;
    QPushButton* unlock_;
    QWidget* busyRow_;
    LiveLabel* busyText_;
    QVBoxLayout* summarySlot_;
    FoundCoinsSummary* summary_ = nullptr;
    const WalletDatSession* summaryOf_ = nullptr;
    QVBoxLayout* skippedSlot_;
    SkippedDescriptorList* skipped_ = nullptr;
    const WalletDatSession* skippedOf_ = nullptr;
    ResultLine* errorLine_;
    QPushButton* leading_;
    QPushButton* choose_;
    QPushButton* review_;
};

}  // namespace kesto
