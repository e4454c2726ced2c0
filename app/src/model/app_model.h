#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "address_book/address_book.h"
#include "model/bridge_loops.h"
#include "model/loop_control.h"
#include "model/payment_records.h"
#include "model/payments.h"
#include "model/pending_payment.h"
#include "services/amount_display.h"
#include "services/amounts.h"
#include "services/bridge/bridge_records.h"
#include "services/explorer.h"
#include "services/secret_bytes.h"
#include "services/vault/vault_options.h"

namespace kesto {

class API;
class VaultPrompt;

namespace test {
class ModelAccess;
}

// The application's one state object, on the main thread: what the screens show about the
// wallet and the bridge, the settings and the records of sent payments kept in the settings
// file, and the wallet's lifecycle. Its background work (BridgeLoops) keeps it current, and
// its payments (Payments) are prepared and sent over it.
//
// Every property has its own change signal. Properties with equality (server, address,
// ltcNote, connectionError, unit, price, usdReady, streaming, refreshing, refreshAgain,
// addressBook, depositAddress, knownDepositStatus) store every write and signal only when the
// value changed; the others signal on every write. Screens re-read the property on the signal.
class AppModel : public QObject {
    Q_OBJECT

  public:
    // What the model is built with. The defaults are the program's; tests replace the clocks
    // (the wall clock of every "seconds since" rule, and the program's own), the waits and the
    // explorer.
    struct Options {
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
        // The program's own clock, which setting the wall clock doesn't move: how long the
        // model has itself seen something stand still.
        std::function<std::chrono::steady_clock::time_point()> steadyClock = [] {
            return std::chrono::steady_clock::now();
        };
        LoopTimings timings;
        QUrl explorer = explorerUrl();
        bool startLoops = true;
        // How start-up narrows the vault's modes; tests make it fail.
        ModeChange vaultModeChange = ::chmod;
    };

    // The bridge server used while no valid URL is stored: fixed when the program is built.
    static QUrl defaultServer();

    // Start-up: narrows the vault's folder and files to their owner, reads the unit, the
    // address book, the server and the address, forgets an
    // address whose wrapped key is gone, loads that address's lists, asks the notification
    // server once, then starts the poll loop, the event stream and the price loop. Never fails:
    // what can't be read falls back to its default.
    AppModel();
    explicit AppModel(Options options, QObject* parent = nullptr);

    // Stops the loops and drops the requests in flight: none touches the model after this,
    // and each loop and pass ends at its next wake-up.
    ~AppModel() override;

    // Stops the loops, drops every request in flight and turns the event loop until every
    // loop and pass has ended (a few turns; at most 10 s while something outside the network
    // holds one), so that nothing of the background work is left suspended when the
    // application's event loop is gone. The model shows what it held; nothing refreshes it.
    void endBackgroundWork();
    // The background work's shared state: it expires once the model is gone and every loop,
    // pass and poll of it has ended.
    std::weak_ptr<const LoopControl> backgroundWork() const;

    // Properties, in declaration order; the background work writes those without a setter here.
    const QUrl& server() const { return server_; }
    API& api() { return *api_; }
    const std::optional<BridgeInfo>& info() const { return info_; }
    const std::optional<BridgeStatus>& status() const { return status_; }
    // How long the status's Litecoin height has stood still on the program's own clock: since
    // the first status of this process that gave that height; 0 without a status. Every status
    // written signals statusChanged, so a screen that reads it there sees it move on.
    std::chrono::milliseconds litecoinHeightUnchanged() const;
    const std::optional<QString>& address() const { return address_; }
    const std::optional<AddressView>& vm() const { return vm_; }
    const std::optional<AddressView>& ltc() const { return ltc_; }
    const std::optional<QString>& ltcNote() const { return ltcNote_; }
    const std::vector<DepositEntry>& deposits() const { return deposits_; }
    const std::optional<QString>& connectionError() const { return connectionError_; }
    AmountUnit unit() const { return unit_; }
    // Also stores the unit's raw text under "amountUnit", whether or not it changed.
    void setUnit(AmountUnit unit);
    const std::optional<LTCPrice>& price() const { return price_; }
    bool usdReady() const { return usdReady_; }
    bool streaming() const { return streaming_; }
    bool refreshing() const { return refreshing_; }
    bool refreshAgain() const { return refreshAgain_; }
    const AddressBook& addressBook() const { return addressBook_; }
    // Screens hand over a book only after they have written it to its file.
    void setAddressBook(AddressBook book);
    const std::optional<PendingPayment>& review() const { return review_; }
    void setReview(std::optional<PendingPayment> payment);
    const std::optional<QString>& depositAddress() const { return depositAddress_; }
    const std::vector<Outgoing>& outgoing() const { return outgoing_.records(); }
    const std::vector<Withdrawal>& withdrawals() const { return withdrawals_.records(); }
    using DepositStatuses = QHash<QString, DepositState>;  // status by "txid:vout"
    const std::optional<DepositStatuses>& knownDepositStatus() const { return knownDepositStatus_; }
    // Why other users may read the vault's files, when start-up couldn't narrow their modes;
    // set by start-up alone, so it has no change signal.
    const std::optional<QString>& vaultNote() const { return vaultNote_; }

    // Removes every entry with `id` from a copy of the book, writes the copy to the book's
    // file and only then holds it. An id that matches nothing still rewrites the file.
    // Throws: the AddressBookError of the write; the held book then stays as it was.
    void deleteSavedAddress(const QUuid& id);

    // Amounts in the user's unit as the model holds them now: the unit, the price, whether
    // dollars are ready, the model's clock, the explorer's host and whether the bridge runs on
    // test coins. followAmountDisplay hands a new one to a widget on every change.
    AmountDisplay amountDisplay() const;

    // Refreshes the bridge state, the balances, the deposits and the withdrawals: see
    // BridgeLoops::refresh. Never throws.
    QCoro::Task<> refresh();

    // The payments from preparation to broadcast, and the coin scan.
    Payments& payments() { return payments_; }

    // The wallet's lifecycle.
    // How the vault asks for the passphrase (the window's dialog; a script in tests) and how it
    // makes a new vault. `prompt` must outlive the model.
    void setVault(VaultPrompt& prompt, VaultOptions options = {});
    // The wallet key as 64 lower-case hex digits, once the user gave the passphrase, for a
    // signature or the key's display. When the wallet's address isn't the key's, the key's own
    // is stored and shown from then on and the key isn't given. Throws: VaultError.
    QCoro::Task<SecretBytes> unlockKey(QString reason);
    // Stores `url` as the bridge server, points the model at it and refreshes; the task is the
    // refresh, which never fails.
    // Throws: UserError at once, before anything changes, when the settings file can't hold it.
    QCoro::Task<> setServer(QUrl url);
    // Whether the vault can protect a key on this computer, asked on a worker: the first
    // question sets up OpenSSL's random generator, which the first paint needn't wait for.
    QCoro::Task<bool> keyStoreReady() const;
    // Stores `key` (64 lower-case hex digits) in the vault and makes its address the wallet's.
    // A new vault's passphrase is chosen on this thread and its key sealed on a worker.
    // Throws: VaultError, CoreError; nothing has changed then.
    QCoro::Task<> createWallet(SecretBytes key);
    // The wallet whose wrapped key is on this computer while its address was lost: after the
    // passphrase, the key's address becomes the wallet's again, with its stored lists. Nothing
    // happens while a wallet is shown. Throws: VaultError, CoreError; nothing has changed then.
    QCoro::Task<> openWallet();
    // After the passphrase, deletes the wrapped key and forgets the wallet; its stored lists
    // stay. Throws: VaultError; while the key file is there nothing has changed.
    QCoro::Task<> removeWallet();

  signals:
    void serverChanged();
    void infoChanged();
    void statusChanged();
    void addressChanged();
    void vmChanged();
    void ltcChanged();
    void ltcNoteChanged();
    void depositsChanged();
    void connectionErrorChanged();
    void unitChanged();
    void priceChanged();
    void usdReadyChanged();
    void streamingChanged();
    void refreshingChanged();
    void refreshAgainChanged();
    void addressBookChanged();
    void reviewChanged();
    void depositAddressChanged();
    void outgoingChanged();
    void withdrawalsChanged();
    void knownDepositStatusChanged();

  private:
    // The background work and the payments write what the bridge answers; tests arrange it.
    friend class BridgeLoops;
    friend class Payments;
    friend class test::ModelAccess;

    void setInfo(std::optional<BridgeInfo> info);
    void setStatus(std::optional<BridgeStatus> status);
    void setAddress(std::optional<QString> address);
    void setVm(std::optional<AddressView> view);
    void setLtc(std::optional<AddressView> view);
    void setLtcNote(std::optional<QString> note);
    void setDeposits(std::vector<DepositEntry> deposits);
    void setConnectionError(std::optional<QString> error);
    void setPrice(std::optional<LTCPrice> price);
    void setUsdReady(bool ready);
    void setStreaming(bool streaming);
    void setRefreshing(bool refreshing);
    void setRefreshAgain(bool again);
    void setDepositAddress(std::optional<QString> address);
    void setOutgoing(std::vector<Outgoing> outgoing);
    void setWithdrawals(std::vector<Withdrawal> withdrawals);
    void setKnownDepositStatus(std::optional<DepositStatuses> statuses);
    // The server's writer; the server change stores and re-points around it.
    void publishServer(QUrl server);
    template <class T>
    void publish(T& field, T value, void (AppModel::*changed)());
    template <class T>
    void publishChange(T& field, T value, void (AppModel::*changed)());

    // Answers that passes and polls already under way bring back are dropped after this, and
    // the event stream reconnects to the current server. The server and wallet changes call it.
    void advanceGeneration();
    QDateTime now() const { return clock_(); }
    PassScope scope() const { return PassScope(control_); }

    // Points the model at `url`, already stored, and refreshes.
    QCoro::Task<> useServer(QUrl url);
    // The wallet key, once the user gave the passphrase, with no check of the address.
    QCoro::Task<SecretBytes> unwrapKey(QString reason);
    // Stores `address` as the wallet's in the settings file. Returns: whether the file holds it.
    static bool storeAddress(const QString& address);
    // Shows `address` as the wallet's, with its stored lists, and refreshes.
    void adoptAddress(const QString& address);
    void forgetWallet();

    std::function<QDateTime()> clock_;
    std::function<std::chrono::steady_clock::time_point()> steadyClock_;
    LoopTimings timings_;
    QUrl explorer_;
    std::shared_ptr<LoopControl> control_ = std::make_shared<LoopControl>();
    BridgeLoops loops_{*this};
    Payments payments_{*this};
    VaultPrompt* vaultPrompt_ = nullptr;
    VaultOptions vaultOptions_;

    QUrl server_;
    std::unique_ptr<API> api_;
    std::optional<BridgeInfo> info_;
    std::optional<BridgeStatus> status_;
    // When the status's Litecoin height was first seen, on the program's own clock.
    std::chrono::steady_clock::time_point litecoinHeightSeen_;
    std::optional<QString> address_;
    std::optional<AddressView> vm_;
    std::optional<AddressView> ltc_;
    std::optional<QString> ltcNote_;
    std::vector<DepositEntry> deposits_;
    std::optional<QString> connectionError_;
    AmountUnit unit_ = AmountUnit::ltc;
    std::optional<LTCPrice> price_;
    bool usdReady_ = false;
    bool streaming_ = false;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    AddressBook addressBook_;
    std::optional<PendingPayment> review_;
    std::optional<QString> depositAddress_;
    StoredList<Outgoing> outgoing_{settingsTable.outgoing, address_,
                                   [this] { emit outgoingChanged(); }};
    StoredList<Withdrawal> withdrawals_{settingsTable.withdrawals, address_,
                                        [this] { emit withdrawalsChanged(); }};
    std::optional<DepositStatuses> knownDepositStatus_;
    std::optional<QString> vaultNote_;
};

}  // namespace kesto
