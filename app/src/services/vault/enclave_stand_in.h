#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <cstdint>
#include <optional>

#include "services/secret_bytes.h"
#include "services/vault/vault_crypto.h"
#include "services/vault/vault_options.h"

namespace kesto {

// The software stand-in for a hardware enclave key: a P-256 key-agreement key whose public key
// is kept in the clear, so that a key can be wrapped for it without asking the user, and whose
// private scalar is sealed under the vault passphrase, so that every unwrap needs the user.
// "enclave-wrap.bin" holds it in the form `fileBytes` gives.
// The standard memory with as many passes (PassphraseCost::fewestPasses to mostPasses) as
// make one Argon2id take about `aim` of a core on this machine: timed at one pass and at two,
// in the thread's processor time, some 150 ms, so never on the main thread.
PassphraseCost tunedPassphraseCost(std::chrono::nanoseconds aim);

// The passes that make one Argon2id take about `aim` when one pass took `onePass` and two
// took `twoPasses` (what they share is the memory's setting up), within the bounds above.
std::uint32_t passesFor(std::chrono::nanoseconds aim, std::chrono::nanoseconds onePass,
                        std::chrono::nanoseconds twoPasses);

class EnclaveStandIn {
  public:
    // The length of "enclave-wrap.bin"; any other is refused.
    static constexpr qsizetype fileSize = 154;

    // A new key, sealed under `passphrase` (UTF-8) at `cost`. Throws
    // VaultError::couldNotProtectKey when the seal can't be made, VaultError::cryptoFailure
    // when the key can't.
    static EnclaveStandIn create(const SecretBytes& passphrase, PassphraseCost cost);
    // The key that `bytes`, the contents of "enclave-wrap.bin", hold. Throws
    // VaultError::damagedEnclaveKey when they aren't in this program's form, or ask Argon2id
    // for more than PassphraseCost::mostPasses or 4 times the standard memory.
    static EnclaveStandIn fromFileBytes(QByteArrayView bytes);

    // The contents of "enclave-wrap.bin".
    const QByteArray& fileBytes() const noexcept { return fileBytes_; }
    const P256PublicKey& publicKey() const noexcept { return publicKey_; }
    PassphraseCost cost() const noexcept { return cost_; }

    // The private key, when `passphrase` (UTF-8) opens the seal; nothing when it doesn't or
    // Argon2id can't run. Spends one Argon2id at the stored cost.
    std::optional<P256PrivateKey> unseal(const SecretBytes& passphrase) const;

  private:
    EnclaveStandIn(QByteArray fileBytes, PassphraseCost cost, P256PublicKey publicKey)
        : fileBytes_(std::move(fileBytes)), cost_(cost), publicKey_(std::move(publicKey)) {}

    QByteArray fileBytes_;
    PassphraseCost cost_;
    P256PublicKey publicKey_;
};

}  // namespace kesto
