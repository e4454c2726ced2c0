#pragma once

#include <QString>

namespace kesto {

// The one owner of a wallet-file session in the wallet core, which holds the file's keys. It is
// shared (`std::shared_ptr`) by whatever needs the session: the import while it shows the file,
// then each copy of the sweep it prepared. The last holder to go closes the session, and
// `close` closes it sooner, at the moments it is no longer wanted (after the sweep's broadcast,
// as its review sheet closes). Nothing else closes a session.
class WalletFileSession {
  public:
    explicit WalletFileSession(QString id);
    WalletFileSession(const WalletFileSession&) = delete;
    WalletFileSession& operator=(const WalletFileSession&) = delete;
    ~WalletFileSession();

    // The core's session id, for the requests made on it.
    const QString& id() const noexcept { return id_; }
    // Closes the session and wipes its keys in the core; later calls do nothing. Never throws.
    void close() noexcept;

  private:
    QString id_;
    bool closed_ = false;
};

}  // namespace kesto
