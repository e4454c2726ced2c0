#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

#include "model/app_model.h"
#include "model/model_log.h"
#include "model/model_messages.h"
#include "model/stored_settings.h"
#include "services/bridge/api.h"
#include "services/core_client/wallet_core.h"
#include "services/detached_task.h"
#include "services/vault/key_vault.h"

namespace kesto {

void AppModel::setVault(VaultPrompt& prompt, VaultOptions options) {
    vaultPrompt_ = &prompt;
    vaultOptions_ = std::move(options);
}

QCoro::Task<SecretBytes> AppModel::unlockKey(QString reason) {
    const PassScope pass = scope();
    SecretBytes key = co_await unwrapKey(std::move(reason));
    if (!pass.alive() || !address_) co_return key;
    // Nothing but this ties the settings file's address to the key: an edited or restored file
    // would have the wallet offer, and plan payments from, an address that isn't the user's.
    const QString own = WalletCore::keyInfo(key);
    if (own == *address_) co_return key;
    key.wipe();
    if (!storeAddress(own)) {
        qCDebug(lcModel) << "Storing the key's own address failed: it is shown, and checked again "
                            "at the next unlock";
    }
    adoptAddress(own);
    throw VaultError(model_message::addressNotTheKeys());
}

QCoro::Task<SecretBytes> AppModel::unwrapKey(QString reason) {
    if (!vaultPrompt_) throw VaultError::passphraseRefused();
    // The vault asks on this thread and unwraps on a worker, so the window keeps running.
    co_return co_await unwrapWalletKey(std::move(reason), *vaultPrompt_);
}

QCoro::Task<> AppModel::setServer(QUrl url) {
    // Not a coroutine itself, so that the refusal reaches the caller at once.
    if (!storeSettings(
            {{QString(settingsTable.server.key), QVariant(url.toString(QUrl::FullyEncoded))}})) {
        throw UserError(model_message::serverNotStored());
    }
    return useServer(std::move(url));
}

QCoro::Task<> AppModel::useServer(QUrl url) {
    publishServer(url);
    api_->setBase(url);
    advanceGeneration();
    setInfo(std::nullopt);
    setVm(std::nullopt);
    setLtc(std::nullopt);
    // Another bridge's deposits are news to nobody: its first pass only records them.
    if (knownDepositStatus_) setKnownDepositStatus(std::nullopt);
    co_await refresh();
}

QCoro::Task<bool> AppModel::keyStoreReady() const {
    // The question is copied: the worker may end after the model.
    QFuture<bool> ready = QtConcurrent::run(vaultOptions_.keyStoreReady);
    co_return co_await ready;
}

QCoro::Task<> AppModel::createWallet(SecretBytes key) {
    if (QFile::exists(walletKeyURL())) {
        throw VaultError(model_message::walletExists());
    }
    const QString address = WalletCore::keyInfo(key);
    if (!vaultPrompt_) throw VaultError::couldNotProtectKey();
    const PassScope pass = scope();
    QCoro::Task<> stored = [&] {
        // The vault takes the key as text and reads it before it first waits; this copy is
        // wiped as soon as it has been read.
        QString keyText = QString::fromLatin1(key.view());
        key.wipe();
        QCoro::Task<> storing = storeWalletKey(keyText, *vaultPrompt_, vaultOptions_);
        std::fill(keyText.begin(), keyText.end(), QChar(u'\0'));
        return storing;
    }();
    co_await std::move(stored);
    // A model that stopped meanwhile leaves the key without its address: the next start offers
    // to open it.
    if (!pass.alive()) co_return;
    if (!storeAddress(address)) {
        // A key without its address would be a wallet nobody sees and nobody can remove.
        try {
            removeWalletKey();
        } catch (const VaultError&) {
        }
        throw VaultError(model_message::walletNotCreated());
    }
    adoptAddress(address);
}

QCoro::Task<> AppModel::openWallet() {
    if (address_) co_return;
    const PassScope pass = scope();
    SecretBytes key = co_await unwrapKey(model_message::openWalletReason());
    if (!pass.alive() || address_) co_return;
    const QString address = WalletCore::keyInfo(key);
    key.wipe();
    if (!storeAddress(address)) {
        throw VaultError(model_message::walletNotOpened());
    }
    adoptAddress(address);
}

bool AppModel::storeAddress(const QString& address) {
    return storeSettings({{QString(settingsTable.address.key), QVariant(address)}});
}

void AppModel::adoptAddress(const QString& address) {
    advanceGeneration();
    setAddress(address);
    withdrawals_.load();
    outgoing_.load();
    if (knownDepositStatus_) setKnownDepositStatus(std::nullopt);
    runDetached(refresh(), lcModel(), "The refresh for a new wallet");
}

QCoro::Task<> AppModel::removeWallet() {
    const PassScope pass = scope();
    {
        // Unchecked against the address: the key goes, whichever address was shown for it.
        SecretBytes key = co_await unwrapKey(model_message::removeWalletReason());
        key.wipe();
    }
    if (!pass.alive()) co_return;
    try {
        removeWalletKey();
    } catch (const VaultError&) {
        // While the wrapped key is there the wallet is there, and it stays shown as it is.
        if (QFile::exists(walletKeyURL())) throw;
        forgetWallet();
        throw;
    }
    forgetWallet();
}

void AppModel::forgetWallet() {
    // A stored address without its key file is dropped at the next start.
    storeSettings({{QString(settingsTable.address.key), std::nullopt}});
    advanceGeneration();
    setAddress(std::nullopt);
    setVm(std::nullopt);
    setLtc(std::nullopt);
    setDeposits({});
    setWithdrawals({});
    setOutgoing({});
    if (knownDepositStatus_) setKnownDepositStatus(std::nullopt);
}

}  // namespace kesto
