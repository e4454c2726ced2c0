#pragma once

#include <QHash>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "model/found_coins.h"
#include "model/loop_control.h"
#include "model/payment_records.h"
#include "model/pending_payment.h"
#include "model/raw_transaction_cache.h"
#include "services/core_client/wallet_core_answers.h"
#include "services/network.h"

namespace kesto {

class AppModel;
struct RawTransactionFetch;

// The wallet's payments over its model, from preparation to broadcast, and the coin scan of an
// imported wallet. Part of its model, on the main thread: after every wait a step goes on only
// while the model is there, and a payment only while its server and wallet are unchanged.
// Every refusal is thrown with one finished sentence for the user.
class Payments {
  public:
    explicit Payments(AppModel& model);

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
    // A sweep of an open wallet file's coins into the own address; not put under review. The
    // payment shares the session's owner. A stop asked for through `stop` (the sheet that wants
    // it gone) ends it at its next wait, before anything more is fetched or planned.
    QCoro::Task<PendingPayment> prepareSweep(std::shared_ptr<WalletFileSession> session,
                                             std::vector<SweepCoin> coins,
                                             std::stop_token stop = {});
    // A Litecoin transaction in hex, from the bridge or else the explorer, checked to be the one
    // asked for. Throws: CoreError.
    QCoro::Task<QString> rawTransaction(QString txid);

    // Asks for the passphrase with `reason`, signs the payment, checks it against the review,
    // records it and broadcasts it; refreshes shortly after. Never changes `review`.
    // Returns: the transaction id the bridge reported, which is the signed one.
    // Throws: SigningRefused, before and again after the passphrase is asked, while
    // termsRefusal holds or once outcomeUnknown does; VaultError, CoreError, APIError: a
    // broadcast's BroadcastOutcomeUnknown when it may have gone out, BroadcastNotSent when its
    // connection never opened.
    QCoro::Task<QString> confirm(PendingPayment payment);
    // Why the bridge's terms, as held now, can't be used for `payment`: a move-in's or a
    // withdrawal's fee that doesn't read, or takes the whole amount. Nothing when they can.
    std::optional<QString> termsRefusal(const PendingPayment& payment) const;
    // Whether a broadcast of `payment` failed so that it may have gone out: it is never
    // signed again.
    bool outcomeUnknown(const PendingPayment& payment) const;

    // The coins the bridge finds on `addresses`, searched in parts of at most 5,000. `progress`
    // is told each step as a sentence; a stop asked for through `stop` ends the scan at its
    // next wait. Throws: CoreError, APIError, DecodingError.
    QCoro::Task<std::vector<ScannedCoin>> scanCoins(std::vector<QString> addresses,
                                                    std::function<void(const QString&)> progress,
                                                    std::stop_token stop = {});
    // The found coins a sweep can spend now, apart from the coins of mining transactions still
    // short of their maturity at the bridge's Litecoin height (read afresh, else the held one).
    // Only the transactions of coins that shallow, or of unknown height, are fetched.
    // Throws: CoreError.
    QCoro::Task<SpendableFound> leaveOutImmature(std::vector<FoundCoin> found,
                                                 std::stop_token stop = {});

  private:
    QCoro::Task<> readInfoAfresh();
    // The bridge's answer for the Litecoin transaction `txid`, unchecked; nothing when it failed.
    // Throws: CoreError when `txid` is not a transaction id.
    QCoro::Task<std::optional<QString>> bridgeRawTransaction(QString txid);
    // The bridge's answer when it is that transaction, else the explorer's when it is.
    QCoro::Task<QString> checkedRawTransaction(QString txid, std::optional<QString> fromBridge);
    // The explorer's answer when it is the transaction `txid`. Throws: CoreError.
    QCoro::Task<QString> explorerRawTransaction(QString txid);
    // Each of `txids` on `network`, by txid: those kept from earlier preparations, and the others
    // fetched a few at a time; on Litecoin each as rawTransaction gives it. A stop asked for
    // through `stop` ends it at its next wait.
    QCoro::Task<WalletCore::RawTransactions> rawTransactionsFor(Network network,
                                                                std::vector<QString> txids,
                                                                std::stop_token stop = {});
    // One lane of a fetch: asks the bridge for the fetch's next transaction until none is left.
    // Never throws: a failure is left in `fetch` and ends every lane at its next step.
    QCoro::Task<> fetchRawTransactions(std::shared_ptr<RawTransactionFetch> fetch);
    QCoro::Task<PendingPayment> prepare(PendingPayment::Kind kind, Network network, QString to,
                                        quint64 litoshis, std::optional<QString> data,
                                        std::optional<QString> withdrawalTo);
    // Throws SigningRefused when `payment` may not be signed now.
    void refuseUnsignable(const PendingPayment& payment) const;
    QCoro::Task<QString> confirmSweep(PendingPayment payment, SweepContext sweep);
    QCoro::Task<QString> broadcastRecorded(PendingPayment payment, SignedTransaction signedTx,
                                           Outgoing outgoing, std::optional<Withdrawal> withdrawal);
    QCoro::Task<> refreshAfterBroadcast(PassScope pass);

    AppModel& model_;
    RawTransactionCache rawTransactionCache_;
    // By payment id, the sentence of each broadcast that may have gone out: one for each such
    // payment the user signed, kept for the life of the model.
    QHash<QUuid, QString> outcomeUnknown_;
};

}  // namespace kesto
