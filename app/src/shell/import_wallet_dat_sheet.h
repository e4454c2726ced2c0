#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "model/pending_payment.h"
#include "services/core_client/wallet_core_answers.h"
#include "shell/found_coins.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kesto {

class AppModel;
class FoundCoinsSummary;
class MiddleElidedLabel;
class ResultLine;
class SkippedDescriptorList;

// "Import a Litecoin Core wallet": from choosing a wallet file to the coins found in it, and on
// "Review sweep" the prepared sweep of them all, handed to `prepared` as the sheet closes.
//
// The wallet core keeps the file's keys in a session; the sheet owns that session and closes
// it when it goes away, unless it handed the sweep off (the review then owns it). Work that
// finishes after the sheet went away is dropped: a session it opened is closed, a sweep it
// prepared never reaches `prepared`.
class ImportWalletDatSheet : public QDialog {
    Q_OBJECT

  public:
    // The most addresses the bridge looks up for one wallet in an hour.
    static constexpr qsizetype addressLimit = 25'000;

    // `prepared` must outlive the sheet.
    ImportWalletDatSheet(AppModel& model, std::optional<PendingPayment>& prepared,
                         QWidget* parent = nullptr);
    ~ImportWalletDatSheet() override;

    // Asks for a wallet file or folder in the open dialog and takes it.
    void choose();
    // Takes the wallet file or folder at `path`: the core inspects it off the main thread, and
    // once it has answered an unencrypted one opens at once and an encrypted one asks for its
    // passphrase. Until then the sheet shows what it showed, without its actions; nothing
    // while an inspection runs.
    void takeFile(const QString& path);
    // Opens the file with the passphrase in the field, which is emptied.
    void unlock();
    // Opens the file off the main thread, checks it and scans its addresses.
    void openWallet(std::optional<QString> passphrase);
    // The checks of an opened file, then the scan of its addresses. Refused and late sessions
    // are closed; `stop` is the stop of the work that opened it.
    QCoro::Task<> checkOpened(WalletDatSession session, std::stop_token stop);
    // Has the model prepare the sweep of every found coin, then hands it off and closes.
    void reviewSweep();

    // Whether the wallet core reads `address` as a Litecoin mainnet address.
    static bool isMainnetAddress(const QString& address);

    // The sheet's state.
    const std::optional<QString>& file() const { return file_; }
    const std::optional<WalletDatInfo>& info() const { return info_; }
    const std::optional<WalletDatSession>& session() const { return session_; }
    const std::optional<std::vector<FoundCoin>>& found() const { return found_; }
    const std::optional<QString>& busy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }
    bool handedOff() const { return handedOff_; }
    // Whether a file taken is still being inspected.
    bool inspecting() const { return inspecting_; }
    bool needsPassphrase() const;

    // Closing the sheet in any way cleans up first.
    void done(int result) override;

  private:
    QCoro::Task<> inspect(QString path);
    QCoro::Task<> runOpen(QString path, std::shared_ptr<QString> passphrase, std::stop_token stop);
    QCoro::Task<> scan(std::stop_token stop);
    QCoro::Task<> runSweep(WalletDatSession session, std::vector<SweepCoin> coins,
                           std::stop_token stop);
    std::stop_token startWork();
    // The sentence a failure shows: the error's own, or the wrong passphrase's.
    static QString failureSentence(std::exception_ptr failure);
    void setFound(std::optional<std::vector<FoundCoin>> found);
    void setSession(WalletDatSession session);
    void cleanUp();
    void redraw();
    // Keeps the keyboard on a control the user sees: the passphrase field as it appears, else
    // the one that had it, or the sheet's action when that one went away.
    void placeFocus(bool passphraseAppeared);

    AppModel& model_;
    std::optional<PendingPayment>& prepared_;

    std::optional<QString> file_;
    std::optional<WalletDatInfo> info_;
    std::optional<WalletDatSession> session_;
    std::optional<std::vector<FoundCoin>> found_;
    std::optional<QString> busy_;
    std::optional<QString> error_;
    std::optional<std::stop_source> work_;
    bool handedOff_ = false;
    bool inspecting_ = false;
    bool cleanedUp_ = false;

    QLabel* hint_;
    QWidget* walletRow_;
    MiddleElidedLabel* path_;
    QWidget* passphraseBlock_;
    QLineEdit* passphrase_;
    QPushButton* unlock_;
    QWidget* busyRow_;
    QLabel* busyText_;
    QVBoxLayout* summarySlot_;
    FoundCoinsSummary* summary_ = nullptr;
    QVBoxLayout* skippedSlot_;
    SkippedDescriptorList* skipped_ = nullptr;
    ResultLine* errorLine_;
    QPushButton* leading_;
    QPushButton* choose_;
    QPushButton* review_;
};

}  // namespace kesto
