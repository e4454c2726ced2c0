#pragma once

#include <QString>

#include <utility>

namespace kesto {

// The one owner of a wallet-file session in the wallet core, which holds the file's keys: the
// session is closed, and its keys wiped, when its owner goes. It moves from the import to the
// sweep it prepared; closing it again elsewhere is harmless.
class WalletFileSession {
  public:
    explicit WalletFileSession(QString id) : id_(std::move(id)) {}
    WalletFileSession(WalletFileSession&& other) noexcept;
    WalletFileSession& operator=(WalletFileSession&& other) noexcept;
    WalletFileSession(const WalletFileSession&) = delete;
    WalletFileSession& operator=(const WalletFileSession&) = delete;
    ~WalletFileSession();

    // The core's session id; empty once moved from.
    const QString& id() const noexcept { return id_; }

  private:
    void close() noexcept;

    QString id_;
};

}  // namespace kesto
