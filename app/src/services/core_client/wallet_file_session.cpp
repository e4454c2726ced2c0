#include "services/core_client/wallet_file_session.h"

#include <utility>

#include "services/core_client/wallet_core.h"

namespace kesto {

WalletFileSession::WalletFileSession(WalletFileSession&& other) noexcept
    : id_(std::exchange(other.id_, QString())) {}

WalletFileSession& WalletFileSession::operator=(WalletFileSession&& other) noexcept {
    if (this != &other) {
        close();
        id_ = std::exchange(other.id_, QString());
    }
    return *this;
}

WalletFileSession::~WalletFileSession() {
    close();
}

void WalletFileSession::close() noexcept {
    if (id_.isEmpty()) return;
    WalletCore::closeSession(std::exchange(id_, QString()));
}

}  // namespace kesto
