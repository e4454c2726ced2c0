#pragma once

#include <QFileDialog>
#include <QString>

#include <optional>

namespace kesto {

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
