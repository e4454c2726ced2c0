/*
 * Ends a wallet-file session in the core once only, whether `close` is called early or the
 * destructor gets there first.
 */
#include "services/core_client/wallet_file_session.h"

#include <utility>

#include "services/core_client/wallet_core.h"

namespace kesto {

WalletFileSession::WalletFileSession(QString id) : id_(std::move(id)) {}

WalletFileSession::~WalletFileSession() {
    close();
}

void WalletFileSession::close() noexcept {
    if (closed_) return;
    closed_ = true;
    WalletCore::closeSession(id_);
}

}  // namespace kesto
