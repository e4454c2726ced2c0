#pragma once

#include <QFileDialog>
#include <QString>

#include <optional>

namespace kesto {

// Qt's file dialog keeps its history and last folder in the "QtProject" settings (the native
// format's, at the top of the config folder, 0644 by default, outside the wallet's folder):
// they go to "QtProject.conf" in the wallet's own settings folder, made 0600. For the whole
// process; WalletFileDialog does it before Qt's dialog reads them.
void keepFileDialogHistoryPrivate();

// The open dialog for a Litecoin Core wallet: it takes a wallet file, or a folder (a wallet
// folder holds "wallet.dat"), in one choice. Qt's own dialog, so that it behaves the same on
// every desktop: a native one can choose files or folders, not both.
class WalletFileDialog : public QFileDialog {
    Q_OBJECT

  public:
    explicit WalletFileDialog(QWidget* parent = nullptr);

    // The chosen file or folder once the dialog was accepted; nothing before or when cancelled.
    const std::optional<QString>& chosen() const { return chosen_; }

  public slots:
    void accept() override;

  private:
    std::optional<QString> chosen_;
};

}  // namespace kesto
