/*
 * Ties a pending try to one object's lifetime: destroying the object or assigning over it cancels
 * the try.
 */
#include "services/core_client/core_attempt.h"

#include <QUuid>

#include <utility>

#include "services/core_client/wallet_core.h"

namespace kesto {

CoreAttempt::CoreAttempt() : id_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

// The source stops being pending, so its destructor can't cancel the try that moved here.
CoreAttempt::CoreAttempt(CoreAttempt&& other) noexcept
    : id_(std::move(other.id_)), pending_(std::exchange(other.pending_, false)) {}

CoreAttempt& CoreAttempt::operator=(CoreAttempt&& other) noexcept {
    if (this != &other) {
        // Must come first, while id_ still names the old try.
        cancel();
        id_ = std::move(other.id_);
        pending_ = std::exchange(other.pending_, false);
    }
    return *this;
}

CoreAttempt::~CoreAttempt() {
    cancel();
}

void CoreAttempt::cancel() noexcept {
    if (!std::exchange(pending_, false)) return;
    WalletCore::cancelAttempt(id_);
}

}  // namespace kesto
