#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "address_book/address_book.h"
#include "model/loop_control.h"
#include "model/payment_records.h"
#include "model/pending_payment.h"
#include "services/amounts.h"
#include "services/bridge/api.h"
#include "services/bridge/bridge_records.h"
#include "services/bridge/explorer.h"
#include "services/core_client/wallet_core_answers.h"
#include "services/json_decoding.h"
#include "services/network.h"
#include "services/secret_text.h"
#include "services/vault/key_vault.h"

class QNetworkReply;

namespace kesto {

// The application's one state object, on the main thread: what the screens show about the
// wallet and the bridge, the background loops that keep it current, and the settings and
// records of sent payments kept in the settings file.
//
// Every property has its own change signal. Properties with equality (server, address,
// ltcNote, connectionError, unit, price, usdReady, streaming, refreshing, refreshAgain,
// addressBook, depositAddress, knownDepositStatus) store every write and signal only when the
// value changed; the others signal on every write. Screens re-read the property on the signal.
class AppModel : public QObject {
    Q_OBJECT

  public:
    // The waits of the background loops.
    struct LoopTimings {
        std::chrono::milliseconds poll{15'000};
        std::chrono::milliseconds streamPause{3'000};        // before the event stream reconnects
        std::chrono::milliseconds streamInactivity{60'000};  // a silent stream counts as broken
        // From the end of one pass that event lines asked for to the start of the next: the
        // poll loop's passes and the Refresh command's keep no such pace. Long enough that a
        // flood of lines and the poll's status reads together cost fewer than 30 of a request
        // a minute.
        std::chrono::milliseconds eventPassSpacing{2'500};
        std::chrono::milliseconds priceWithoutInfo{5'000};
        std::chrono::milliseconds price{60'000};
        std::chrono::milliseconds refreshAfterBroadcast{2'000};
        std::chrono::milliseconds scanBusyWait{15'000};  // before a busy bridge is asked again
        std::chrono::milliseconds scanPoll{3'000};       // between looks at a running scan
    };

    // What the model is built with. The defaults are the program's; tests replace the clock
    // (the wall clock of every "seconds since" rule), the waits and the explorer.
    struct Options {
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
        LoopTimings timings;
        QUrl explorer = explorerUrl();
        bool startLoops = true;
    };

    // What the background work has done since start-up.
    struct WorkCounters {
        quint64 passes = 0;         // refresh passes begun
        quint64 streamsOpened = 0;  // event streams answered 200
        quint64 eventLines = 0;     // "data:" lines read from them
        // The most bytes of an event stream held at once: what its reply holds unread and what
        // is kept of the line being read.
        qint64 mostStreamBytesHeld = 0;
    };

    // The bridge server used while no valid URL is stored: fixed when the program is built.
    static QUrl defaultServer();

    // Start-up: reads the unit, the address book, the server and the address, forgets an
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

    // Properties, in declaration order.
    const QUrl& server() const { return server_; }
    API& api() { return *api_; }
    const std::optional<BridgeInfo>& info() const { return info_; }
    void setInfo(std::optional<BridgeInfo> info);
    const std::optional<BridgeStatus>& status() const { return status_; }
    void setStatus(std::optional<BridgeStatus> status);
    const std::optional<QString>& address() const { return address_; }
    void setAddress(std::optional<QString> address);
    const std::optional<AddressView>& vm() const { return vm_; }
    void setVm(std::optional<AddressView> view);
    const std::optional<AddressView>& ltc() const { return ltc_; }
    void setLtc(std::optional<AddressView> view);
    const std::optional<QString>& ltcNote() const { return ltcNote_; }
    void setLtcNote(std::optional<QString> note);
    const std::vector<DepositEntry>& deposits() const { return deposits_; }
    void setDeposits(std::vector<DepositEntry> deposits);
    const std::optional<QString>& connectionError() const { return connectionError_; }
    void setConnectionError(std::optional<QString> error);
    AmountUnit unit() const { return unit_; }
    // Also stores the unit's raw text under "amountUnit", whether or not it changed.
    void setUnit(AmountUnit unit);
    const std::optional<LTCPrice>& price() const { return price_; }
    void setPrice(std::optional<LTCPrice> price);
    bool usdReady() const { return usdReady_; }
    void setUsdReady(bool ready);
    bool streaming() const { return streaming_; }
    void setStreaming(bool streaming);
    bool refreshing() const { return refreshing_; }
    void setRefreshing(bool refreshing);
    bool refreshAgain() const { return refreshAgain_; }
    void setRefreshAgain(bool again);
    const AddressBook& addressBook() const { return addressBook_; }
    // Screens hand over a book only after they have written it to its file.
    void setAddressBook(AddressBook book);
    const std::optional<PendingPayment>& review() const { return review_; }
    void setReview(std::optional<PendingPayment> payment);
    const std::optional<QString>& depositAddress() const { return depositAddress_; }
    void setDepositAddress(std::optional<QString> address);
    const std::vector<Outgoing>& outgoing() const { return outgoing_.records(); }
    void setOutgoing(std::vector<Outgoing> outgoing);
    const std::vector<Withdrawal>& withdrawals() const { return withdrawals_.records(); }
    void setWithdrawals(std::vector<Withdrawal> withdrawals);
    using DepositStatuses = QHash<QString, QString>;  // status by "txid:vout"
    const std::optional<DepositStatuses>& knownDepositStatus() const { return knownDepositStatus_; }
    void setKnownDepositStatus(std::optional<DepositStatuses> statuses);

    // Removes every entry with `id` from a copy of the book, writes the copy to the book's
    // file and only then holds it. An id that matches nothing still rewrites the file.
    // Throws: the AddressBookError of the write; the held book then stays as it was.
    void deleteSavedAddress(const QUuid& id);

    // Replace the list with the one stored under the current address (or under the bare
    // prefix while there is none). A record that doesn't decode is left out; when one is, the
    // stored text is kept under the same key + ".unreadable" before the list is next saved.
    void loadOutgoing();
    void loadWithdrawals();

    // Store the list's first 50 records under the current address.
    // Returns: whether the settings file holds them now.
    bool saveOutgoing();
    bool saveWithdrawals();

    // Answers that passes and polls already under way bring back are dropped after this, and
    // the event stream reconnects to the current server. The server and wallet changes call it.
    void advanceGeneration();

    // The background work's shared state: it expires once the model is gone and every loop,
    // pass and poll of it has ended.
    std::weak_ptr<const LoopControl> backgroundWork() const;
    const WorkCounters& workCounters() const { return counters_; }

    // Amounts in the user's unit.
    // The unit amounts are shown in: `unit`, except dollars without a usable price show LTC.
    AmountUnit effectiveUnit() const;
    // One sentence about the dollar unit, for the unit picker and the amount field.
    QString usdNote() const;
    // n litoshis in the effective unit: "1.5 LTC", "10,000 litoshis", "$6.42".
    QString format(quint64 litoshis) const;
    // n litoshis in LTC with the dollar value beside it while dollars are shown:
    // "1.5 LTC (≈ $120.00)"; otherwise the text of `format`.
    QString formatWithUSD(quint64 litoshis) const;
    // What the user typed, read in the chosen unit (not the effective one).
    // Throws: UnitError with the sentence to show.
    quint64 parseAmount(const QString& text) const;
    // Selects the unit after the effective one: LTC, litoshis, then dollars while usable.
    void cycleUnit();

    // Refreshes the bridge state, the balances, the deposits and the withdrawals. A call made
    // while a pass runs, or waits, asks for one more pass and returns at once; otherwise it
    // returns after the last pass. A pass begun before a server or wallet change doesn't hold
    // up the next: a call after the change starts its own at once. Never throws: failures land
    // in connectionError and ltcNote.
    QCoro::Task<> refresh();

    // Tracking, at the end of every pass.
    // Drops the outgoing payments of `network` that `history` shows mined, or that it hasn't
    // listed for more than an hour; a withdrawal still "sending" whose payment is dropped as
    // unlisted becomes "unknown".
    void reconcileOutgoing(Network network, const std::vector<HistoryEntry>& history);
    // Posts "Deposit credited" for each deposit credited since the last pass.
    void processDeposits();
    // Asks the bridge about every withdrawal not yet paid and confirmed, stores the answers and
    // posts "Withdrawal paid" when one has just been paid out.
    QCoro::Task<> pollWithdrawals();

    // Payments. Every refusal is thrown with one finished sentence for the user.

    // How the vault asks for the passphrase (the window's dialog; a script in tests) and how it
    // makes a new vault. `prompt` must outlive the model.
    void setVault(VaultPrompt& prompt, VaultOptions options = {});

    // Litoshis per virtual byte: 0 on KESTO; on Litecoin the bridge's rate, at least 1, or 2
    // while the bridge gives none.
    quint64 feeRate(Network network) const;
    // Succeeds when the wallet core can pay `address` (in Litecoin mainnet form).
    // Throws: the core's CoreError naming what is wrong with it.
    static void decodeAddress(const QString& address);

    // Each preparation first reads the bridge's terms afresh (keeping the held ones when that
    // fails), plans the payment from the spendable coins and puts it under review.
    // Throws: UnitError, CoreError, APIError.
    QCoro::Task<> prepareSend(Network network, QString to, QString amountText);
    // Also holds the deposit address once it matches the one derived from the bridge's signers.
    QCoro::Task<> prepareMoveIn(QString amount);
    QCoro::Task<> prepareWithdraw(QString to, QString amount);
    // A sweep of an open wallet file's coins into the own address; not put under review. A stop
    // asked for through `stop` (the sheet that wants it gone) ends it at its next wait, before
    // anything more is fetched or planned.
    QCoro::Task<PendingPayment> prepareSweep(WalletDatSession session, std::vector<SweepCoin> coins,
                                             std::stop_token stop = {});
    // A Litecoin transaction in hex, from the bridge or else the explorer, checked to be the one
    // asked for. Throws: CoreError.
    QCoro::Task<QString> rawTransaction(QString txid);

    // Asks for the passphrase with `reason`, signs the payment, checks it against the review,
    // records it and broadcasts it; refreshes shortly after. Never changes `review`.
    // Returns: the transaction id the bridge reported, which is the signed one.
    // Throws: VaultError, CoreError, APIError.
    QCoro::Task<QString> confirm(PendingPayment payment);
    // The wallet key as 64 lower-case hex digits, once the user gave the passphrase.
    // Throws: VaultError.
    QCoro::Task<SecretText> unlockKey(QString reason);
    // Put the record first in place of any with its txid and store the list.
    // Returns: whether the settings file holds it now.
    bool recordOutgoing(Outgoing record);
    bool recordWithdrawal(Withdrawal record);
    // Drops every record with `txid` and stores the list.
    void removeOutgoing(const QString& txid);
    void removeWithdrawal(const QString& txid);

    // Points the model at another bridge and refreshes. Never fails.
    QCoro::Task<> setServer(QUrl url);
    // Stores `key` (64 lower-case hex digits) in the vault and makes its address the wallet's.
    // Throws: VaultError, CoreError; nothing has changed then.
    void createWallet(const SecretText& key);
    // The wallet whose wrapped key is on this computer while its address was lost: after the
    // passphrase, the key's address becomes the wallet's again, with its stored lists. Nothing
    // happens while a wallet is shown. Throws: VaultError, CoreError; nothing has changed then.
    QCoro::Task<> openWallet();
    // After the passphrase, deletes the wrapped key and forgets the wallet; its stored lists
    // stay. Throws: VaultError; while the key file is there nothing has changed.
    QCoro::Task<> removeWallet();

    // The coins the bridge finds on `addresses`, searched in parts of at most 5,000. `progress`
    // is told each step as a sentence; a stop asked for through `stop` ends the scan at its
    // next wait. Throws: CoreError, APIError, DecodingError.
    QCoro::Task<std::vector<ScannedCoin>> scanCoins(std::vector<QString> addresses,
                                                    std::function<void(const QString&)> progress,
                                                    std::stop_token stop = {});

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
    QString noticeAmount(const QString& decimal) const;
    QUrl eventsUrl() const;
    QDateTime now() const { return clock_(); }
    bool priceUsable(const std::optional<LTCPrice>& price) const;
    PassScope scope() const { return PassScope(control_); }

    // The server's writer; the server change stores and re-points around it.
    void publishServer(QUrl server);

    QCoro::Task<> runPollLoop(std::shared_ptr<LoopControl> control);
    QCoro::Task<> runEventStream(std::shared_ptr<LoopControl> control);
    QCoro::Task<> runPriceLoop(std::shared_ptr<LoopControl> control);
    // How a refresh starts: at once, or for event lines, at their pace.
    enum class Pace { now, events };
    QCoro::Task<> refresh(Pace pace);
    QCoro::Task<> refreshOnce();
    QCoro::Task<> refreshLitecoin(QString address);
    QCoro::Task<> readEventStream(PassScope scope, QPointer<QNetworkReply> reply);
    void markUnknownWithdrawals(const std::vector<QString>& txids);

    QCoro::Task<> readInfoAfresh();
    // The bridge's answer for the Litecoin transaction `txid`, unchecked; nothing when it failed.
    // Throws: CoreError when `txid` is not a transaction id.
    QCoro::Task<std::optional<QString>> bridgeRawTransaction(QString txid);
    // The bridge's answer when it is that transaction, else the explorer's when it is.
    QCoro::Task<QString> checkedRawTransaction(QString txid, std::optional<QString> fromBridge);
    // Each of `txids` as rawTransaction gives it, by txid.
    QCoro::Task<QHash<QString, QString>> litecoinRawTransactions(std::vector<QString> txids,
                                                                 std::stop_token stop = {});
    QCoro::Task<PendingPayment> prepare(PendingPayment::Kind kind, Network network, QString to,
                                        quint64 litoshis, std::optional<QString> data,
                                        std::optional<QString> withdrawalTo);
    QCoro::Task<QString> confirmSweep(PendingPayment payment, SweepContext sweep);
    QCoro::Task<QString> broadcastRecorded(PendingPayment payment, SignedTransaction signedTx,
                                           Outgoing outgoing, std::optional<Withdrawal> withdrawal);
    QCoro::Task<> refreshAfterBroadcast(PassScope pass);
    // Stores `address` as the wallet's in the settings file. Returns: whether the file holds it.
    static bool storeAddress(const QString& address);
    // Shows `address` as the wallet's, with its stored lists, and refreshes.
    void adoptAddress(const QString& address);
    void forgetWallet();

    template <class T>
    void publish(T& field, T value, void (AppModel::*changed)());
    template <class T>
    void publishChange(T& field, T value, void (AppModel::*changed)());

    std::function<QDateTime()> clock_;
    LoopTimings timings_;
    QUrl explorer_;
    std::shared_ptr<LoopControl> control_ = std::make_shared<LoopControl>();
    QPointer<QNetworkReply> eventStream_;
    WorkCounters counters_;
    // The refresh run that owns `refreshing`, and the generation it began under.
    quint64 refreshRun_ = 0;
    quint64 refreshGeneration_ = 0;
    // The pass asked for by `refreshAgain` keeps the event lines' pace: only they asked for it.
    bool againAtEventPace_ = false;
    QElapsedTimer sinceEventPass_;  // started at the end of every pass at the event lines' pace
    VaultPrompt* vaultPrompt_ = nullptr;
    VaultOptions vaultOptions_;

    QUrl server_;
    std::unique_ptr<API> api_;
    std::optional<BridgeInfo> info_;
    std::optional<BridgeStatus> status_;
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
    StoredList<Outgoing> outgoing_{outgoingKeyPrefix, address_, [this] { emit outgoingChanged(); }};
    StoredList<Withdrawal> withdrawals_{withdrawalsKeyPrefix, address_,
                                        [this] { emit withdrawalsChanged(); }};
    std::optional<DepositStatuses> knownDepositStatus_;
};

}  // namespace kesto
