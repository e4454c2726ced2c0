/*
 * Turns a request to send, deposit, withdraw or sweep into a planned PendingPayment; nothing is
 * signed or sent here. The first three reread the bridge's terms, check the input, run prepare()
 * and put the result up as the model's review, while prepareSweep hands its payment back to the
 * caller. Both planning paths collect the previous transactions of the coins, then plan on a
 * worker. The model can change during any wait, so each method takes a PassScope at its start and
 * throws paymentChanged once that is no longer current, before it writes to the model.
 */
#include <QSet>
#include <QUuid>

#include "model/app_model.h"
#include "model/bridge_terms.h"
#include "model/core_work.h"
#include "model/held_coins.h"
#include "model/model_log.h"
#include "model/model_messages.h"
#include "model/payment_refusals.h"
#include "model/payments.h"
#include "services/bridge/api.h"
#include "services/core_client/wallet_core.h"
#include "services/log_text.h"

namespace kesto {
namespace {

CoreError balanceNotLoaded(Network network) {
    return CoreError(model_message::balanceNotLoaded(displayName(network)));
}

// The wallet's address as `network` shows it, while it is loaded.
const std::optional<AddressView>& viewOn(const AppModel& model, Network network) {
    // The empty answer needs an object that outlives the call, because a reference is returned.
    static const std::optional<AddressView> none;
    switch (network) {
        case Network::kesto:
            return model.vm();
        case Network::litecoin:
            return model.ltc();
    }
    return none;
}

CoreError bridgeNotConnected() {
    return CoreError(model_message::bridgeNotConnected());
}

}  // namespace

Payments::Payments(AppModel& model) : model_(model) {}

// KESTO payments are planned at a rate of 0. For Litecoin the bridge's rate is used, or 2 while no
// terms or no rate are held. A stated rate is never taken below 1: 0 gives 1, and 5 gives 5.
quint64 Payments::feeRate(Network network) const {
    switch (network) {
        case Network::kesto:
            return 0;
        case Network::litecoin:
            break;
    }
    const std::optional<BridgeInfo>& info = model_.info();
    if (!info || !info->ltcFeeRate) return 2;
    return *info->ltcFeeRate > 1 ? static_cast<quint64>(*info->ltcFeeRate) : 1;
}

// Serves as a check only: the decoded result isn't kept.
void Payments::decodeAddress(const QString& address) {
    WalletCore::decodeAddress(address);
}

// A failed read is logged and swallowed, so callers go on with the held terms, which may still be
// absent: those that need them test info() afterwards. The pass is checked here after success and
// failure alike, so callers needn't repeat it straight after this call.
QCoro::Task<> Payments::readInfoAfresh() {
    const PassScope pass = model_.scope();
    std::optional<BridgeInfo> fresh;
    try {
        fresh = co_await model_.api().request<BridgeInfo>(QStringLiteral("api/info"));
    } catch (const std::exception&) {
        // The terms held from the last good read still stand.
        qCDebug(lcModel).noquote().nospace()
            << "Reading the bridge's terms afresh failed ("
            << loggableFailure(std::current_exception()) << "); the held ones stand.";
    }
    if (!pass.current()) throw paymentChanged();
    if (fresh) model_.setInfo(std::move(fresh));
}

// The strings come by value because the coroutine outlives the caller's expression: a reference
// could dangle once it suspends. The address is checked before the amount, so with both wrong the
// address is the one refused.
QCoro::Task<> Payments::prepareSend(Network network, QString to, QString amountText) {
    const PassScope pass = model_.scope();
    co_await readInfoAfresh();
    decodeAddress(to);
    const quint64 litoshis = model_.amountDisplay().parseAmount(amountText);
    PendingPayment payment = co_await prepare(PendingPayment::Kind::send, network, std::move(to),
                                              litoshis, std::nullopt, std::nullopt);
    if (!pass.current()) throw paymentChanged();
    model_.setReview(std::move(payment));
}

QCoro::Task<> Payments::prepareMoveIn(QString amount) {
    const PassScope pass = model_.scope();
    co_await readInfoAfresh();
    if (!model_.info() || !model_.address()) throw bridgeNotConnected();
    // Copies, not references: the model's terms and address may be replaced during the waits
    // below, and the limits, the signers and the address must all come from the same reading.
    const BridgeInfo info = *model_.info();
    const QString own = *model_.address();
    const quint64 litoshis = model_.amountDisplay().parseAmount(amount);
    // Limits that don't read are the bridge's fault, never the amount's.
    const DepositTerms terms = DepositTerms::of(info);
    // Also guards the next two lines, which dereference both limits.
    if (!terms.limitsRead()) throw CoreError(unreadableLimits());
    const quint64 minimum = terms.minimum->count();
    const quint64 maximum = terms.maximum->count();
    if (litoshis < minimum) {
        throw CoreError(model_message::smallestDeposit(model_.amountDisplay().format(minimum)));
    }
    // A maximum of 0 means no upper limit. With a minimum of 10,000 and a maximum of 0, 9,999 is
    // refused and 10,000 or more passes; with a maximum of 50,000, 50,000 still passes and 50,001
    // doesn't.
    if (maximum != 0 && litoshis > maximum) {
        throw CoreError(model_message::largestBetaDeposit(model_.amountDisplay().format(maximum)));
    }
    if (const std::optional<QString> refusal = feeRefusal(terms.fee, Litoshis(litoshis))) {
        throw CoreError(*refusal);
    }
    // The deposit address is worked out here from the own address and the signers' keys, then
    // compared with the one the bridge gives. A difference ends the preparation before the address
    // is stored or paid to.
    const QString derived =
        WalletCore::depositAddress(own, info.signers.required, info.signers.publicKeys);
    const QString given = co_await model_.api().depositAddress(own);
    if (!pass.current()) throw paymentChanged();
    if (given != derived) {
        throw CoreError(model_message::depositAddressMismatch());
    }
    model_.setDepositAddress(derived);
    // Moving in is an ordinary Litecoin payment to the deposit address, so it carries no data and
    // no withdrawal address.
    PendingPayment payment = co_await prepare(PendingPayment::Kind::moveIn, Network::litecoin,
                                              derived, litoshis, std::nullopt, std::nullopt);
    if (!pass.current()) throw paymentChanged();
    model_.setReview(std::move(payment));
}

QCoro::Task<> Payments::prepareWithdraw(QString to, QString amount) {
    const PassScope pass = model_.scope();
    co_await readInfoAfresh();
    if (!model_.info()) throw bridgeNotConnected();
    const BridgeInfo info = *model_.info();
    decodeAddress(to);
    const quint64 litoshis = model_.amountDisplay().parseAmount(amount);
    const WithdrawalTerms terms = WithdrawalTerms::of(info);
    // An unreadable minimum is refused here, since the next line dereferences it.
    if (!terms.minimum) throw CoreError(unreadableLimits());
    const quint64 minimum = terms.minimum->count();
    if (litoshis < minimum) {
        throw CoreError(model_message::smallestWithdrawal(model_.amountDisplay().format(minimum)));
    }
    if (const std::optional<QString> refusal = feeRefusal(terms.fee, Litoshis(litoshis))) {
        throw CoreError(*refusal);
    }
    // The coins go to the bridge's reserve on KESTO; the Litecoin address the user typed travels
    // in this data. It is also passed on as withdrawalTo, because `to` of the payment names the
    // reserve.
    QString data = WalletCore::pegOutData(to);
    PendingPayment payment = co_await prepare(PendingPayment::Kind::withdraw, Network::kesto,
                                              info.reserveAddress, litoshis, std::move(data), to);
    if (!pass.current()) throw paymentChanged();
    model_.setReview(std::move(payment));
}

// The part shared by send, move in and withdraw: picks the spendable coins, fetches the
// transactions they come from and plans the payment. It checks no limits; its callers do that
// first.
QCoro::Task<PendingPayment> Payments::prepare(PendingPayment::Kind kind, Network network,
                                              QString to, quint64 litoshis,
                                              std::optional<QString> data,
                                              std::optional<QString> withdrawalTo) {
    const PassScope pass = model_.scope();
    // Refers into the model, so it is used only before the first wait below.
    const std::optional<AddressView>& view = viewOn(model_, network);
    if (!model_.address() || !view) throw balanceNotLoaded(network);
    const QString own = *model_.address();

    // Coins already spent by recorded payments on this network, written "txid:vout". The lookup
    // below must build its text in the same form, or a coin in use would be offered again.
    QSet<QString> reserved;
    for (const Outgoing& record : model_.outgoing()) {
        if (record.network != network) continue;
        for (const QString& coin : record.spent) reserved.insert(coin);
    }

    std::vector<Utxo> spendable;
    spendable.reserve(view->utxos.size());
    for (const Utxo& coin : view->utxos) {
        // Unconfirmed coins are left out. Of a:0 with 3 confirmations, a:1 with none and b:0 spent
        // by a recorded payment, only a:0 is offered to the planner.
        if (coin.confirmations < 1) continue;
        if (!reserved.isEmpty() &&
            reserved.contains(coin.txid + u':' + QString::number(coin.vout))) {
            continue;
        }
        spendable.push_back(coin);
    }

    // Read now: the view may change while the transactions are fetched.
    const quint64 held = heldLitoshis(*view, model_.outgoing(), network);

    std::vector<QString> txids;
    // Several coins can come from one transaction: a:0, a:1 and b:0 ask for a and b once each, in
    // order of first appearance.
    QSet<QString> listed;
    for (const Utxo& coin : spendable) {
        if (listed.contains(coin.txid)) continue;
        listed.insert(coin.txid);
        txids.push_back(coin.txid);
    }
    WalletCore::RawTransactions rawTxs = co_await rawTransactionsFor(network, std::move(txids));
    if (!pass.current()) throw paymentChanged();

    // Planning thousands of coins takes longer than a frame: it runs off the main thread.
    auto planning = [own, spendable, rawTxs, to, litoshis, data, rate = feeRate(network)] {
        // Works on the copies captured above, so the worker reads no model state and the originals
        // can still be moved into the payment afterwards.
        return WalletCore::planPayment(own, spendable, rawTxs, to, litoshis, data, rate);
    };
    PaymentPlan plan;
    try {
        plan = co_await offMainThread(std::move(planning));
    } catch (const CoreError& error) {
        // Tested first, so that a payment overtaken meanwhile is reported as changed and not as
        // short of funds.
        if (!pass.current()) throw paymentChanged();
        // The coins the user sees in the balance but can't spend are named with the refusal.
        if (held == 0 || error.code() != u"notEnoughFunds") throw;
        // The code is passed on unchanged, so a caller that tests for it still finds
        // notEnoughFunds under the longer message.
        throw CoreError(
            model_message::heldCoinsAddition(error.message(), model_.amountDisplay().format(held)),
            error.code());
    }
    if (!pass.current()) throw paymentChanged();
    co_return PendingPayment{.id = QUuid::createUuid(),
                             .kind = kind,
                             .network = network,
                             .to = std::move(to),
                             .litoshis = Litoshis(litoshis),
                             .data = std::move(data),
                             .withdrawalTo = std::move(withdrawalTo),
                             .utxos = std::move(spendable),
                             .rawTxs = std::move(rawTxs),
                             .plan = std::move(plan),
                             .sweep = std::nullopt};
}

// Besides the pass, `stop` can end this preparation alone. It is tested after the terms are read
// and after planning, and handed to rawTransactionsFor, which tests it between requests.
QCoro::Task<PendingPayment> Payments::prepareSweep(std::shared_ptr<WalletFileSession> session,
                                                   std::vector<SweepCoin> coins,
                                                   std::stop_token stop) {
    const PassScope pass = model_.scope();
    co_await readInfoAfresh();
    if (stop.stop_requested()) throw preparationStopped();
    if (!model_.address()) throw CoreError(model_message::noOwnKey());
    const QString own = *model_.address();

    std::vector<QString> txids;
    QSet<QString> listed;
    for (const SweepCoin& coin : coins) {
        if (listed.contains(coin.txid)) continue;
        listed.insert(coin.txid);
        txids.push_back(coin.txid);
    }
    WalletCore::RawTransactions rawTxs =
        co_await rawTransactionsFor(Network::litecoin, std::move(txids), stop);
    if (!pass.current()) throw paymentChanged();

    const quint64 rate = feeRate(Network::litecoin);
    // The worker gets just the session's id. The shared pointer stays in this coroutine's frame
    // and keeps the session open while the plan is made.
    auto planning = [id = session->id(), coins, rawTxs, own, rate] {
        return WalletCore::planSweepSession(id, coins, rawTxs, own, rate);
    };
    SweepPlan sweep = co_await offMainThread(std::move(planning));
    if (!pass.current()) throw paymentChanged();
    if (stop.stop_requested()) throw preparationStopped();
    // Taken before the plan is moved out below. A plan whose first output is worth 90,000 gives
    // 90,000; one without outputs gives 0.
    const quint64 litoshis = sweep.plan.outputs.empty() ? 0 : sweep.plan.outputs.front().value;
    co_return PendingPayment{.id = QUuid::createUuid(),
                             .kind = PendingPayment::Kind::sweep,
                             .network = Network::litecoin,
                             .to = own,
                             .litoshis = Litoshis(litoshis),
                             .data = std::nullopt,
                             .withdrawalTo = std::nullopt,
                             .utxos = {},
                             .rawTxs = std::move(rawTxs),
                             .plan = std::move(sweep.plan),
                             .sweep = SweepContext{.session = std::move(session),
                                                   .coins = std::move(coins),
                                                   .feeRate = rate,
                                                   .unsignedHex = std::move(sweep.unsignedHex)}};
}

}  // namespace kesto
