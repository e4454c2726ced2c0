#include <algorithm>
#include <memory>
#include <utility>

#include "model/app_model.h"
#include "model/bridge_terms.h"
#include "model/core_work.h"
#include "model/model_log.h"
#include "model/model_messages.h"
#include "model/payment_refusals.h"
#include "model/payments.h"
#include "services/amounts.h"
#include "services/bridge/api.h"
#include "services/core_client/wallet_core.h"
#include "services/detached_task.h"
#include "services/server_text.h"
#include "services/vault/key_vault.h"

namespace kesto {
namespace {

// The signed transaction must be the reviewed one: the same outputs in the same order, the
// same fee, and the id the core reported for it.
void checkAgainstReview(const PaymentPlan& plan, const SignedTransaction& signedTx,
                        const DecodedTransaction& decoded) {
    if (decoded.outputs != plan.outputs || signedTx.fee != plan.fee ||
        decoded.txid != signedTx.txid) {
        throw CoreError(model_message::signedMismatch());
    }
}

CoreError notRecorded() {
    return CoreError(model_message::paymentNotRecorded());
}

}  // namespace

std::optional<QString> Payments::termsRefusal(const PendingPayment& payment) const {
    const std::optional<BridgeInfo>& info = model_.info();
    if (!info) return std::nullopt;
    switch (payment.kind) {
        case PendingPayment::Kind::moveIn:
            return feeRefusal(DepositTerms::of(*info).fee, payment.litoshis);
        case PendingPayment::Kind::withdraw:
            return feeRefusal(WithdrawalTerms::of(*info).fee, payment.litoshis);
        case PendingPayment::Kind::send:
        case PendingPayment::Kind::sweep:
            break;
    }
    return std::nullopt;
}

bool Payments::outcomeUnknown(const PendingPayment& payment) const {
    return outcomeUnknown_.contains(payment.id);
}

void Payments::refuseUnsignable(const PendingPayment& payment) const {
    // Said again as it was said when the broadcast failed.
    if (const auto unknown = outcomeUnknown_.constFind(payment.id);
        unknown != outcomeUnknown_.cend()) {
        throw SigningRefused(*unknown);
    }
    if (std::optional<QString> refusal = termsRefusal(payment)) {
        throw SigningRefused(std::move(*refusal));
    }
}

QCoro::Task<QString> Payments::confirm(PendingPayment payment) {
    refuseUnsignable(payment);
    if (payment.sweep) {
        const SweepContext sweep = *payment.sweep;
        co_return co_await confirmSweep(std::move(payment), sweep);
    }
    const PassScope pass = model_.scope();
    SecretBytes key = co_await model_.unlockKey(payment.reason());
    if (!pass.current() || !model_.address()) throw paymentChanged();
    // The bridge's terms may have changed while the passphrase was asked.
    refuseUnsignable(payment);

    // Signing thousands of inputs takes longer than a frame: it runs off the main thread, and
    // the key is wiped there once it is done, or here should the work never run.
    auto held = std::make_shared<SecretBytes>(std::move(key));
    auto signing = [held, utxos = payment.utxos, rawTxs = payment.rawTxs, to = payment.to,
                    litoshis = payment.litoshis.count(), data = payment.data,
                    rate = feeRate(payment.network)] {
        const SecretBytes signingKey = std::move(*held);
        // Built afresh at the rate held now, then held to the review: a rate that changed while
        // the sheet was open gives another fee, which is refused rather than signed unseen.
        SignedTransaction signedTx =
            WalletCore::buildPayment(signingKey, utxos, rawTxs, to, litoshis, data, rate);
        DecodedTransaction decoded = WalletCore::decodeTx(signedTx.hex);
        return std::pair(std::move(signedTx), std::move(decoded));
    };
    held.reset();
    const std::pair<SignedTransaction, DecodedTransaction> signedAndDecoded =
        co_await offMainThread(std::move(signing));
    const SignedTransaction& signedTx = signedAndDecoded.first;
    const DecodedTransaction& decoded = signedAndDecoded.second;
    if (!pass.current() || !model_.address()) throw paymentChanged();
    checkAgainstReview(payment.plan, signedTx, decoded);

    Litoshis change;
    for (const PlannedOutput& output : decoded.outputs) {
        if (output.address == model_.address()) change = change + Litoshis(output.value);
    }
    const QDateTime recorded = model_.now();
    std::optional<Withdrawal> withdrawal;
    if (payment.withdrawalTo) {
        withdrawal = Withdrawal{.txid = signedTx.txid,
                                .to = *payment.withdrawalTo,
                                .amount = QString::number(payment.litoshis.count()),
                                .time = recorded,
                                .status = WithdrawalState(QString(Withdrawal::sending)),
                                .pays = std::nullopt,
                                .paymentTxid = std::nullopt,
                                .paymentConfirmations = std::nullopt};
    }
    Outgoing outgoing{.txid = signedTx.txid,
                      .network = payment.network,
                      .kind = payment.kind,
                      .to = payment.withdrawalTo.value_or(payment.to),
                      .amount = payment.litoshis,
                      .change = change,
                      .spent = decoded.inputs,
                      .time = recorded};
    co_return co_await broadcastRecorded(std::move(payment), signedTx, std::move(outgoing),
                                         std::move(withdrawal));
}

QCoro::Task<QString> Payments::confirmSweep(PendingPayment payment, SweepContext sweep) {
    const PassScope pass = model_.scope();
    // The wallet file's own keys sign a sweep; the passphrase is the user's consent.
    {
        SecretBytes key = co_await model_.unlockKey(payment.reason());
        key.wipe();
    }
    if (!pass.current() || !model_.address()) throw paymentChanged();
    refuseUnsignable(payment);

    // The reviewed rate and transaction: a sweep pays the whole rest to the wallet, so a rate
    // read afresh would change the amount the user reviewed.
    auto signing = [id = sweep.session->id(), coins = sweep.coins, feeRate = sweep.feeRate,
                    unsignedHex = sweep.unsignedHex, rawTxs = payment.rawTxs, to = payment.to] {
        SignedTransaction signedTx =
            WalletCore::buildSweepSession(id, coins, rawTxs, to, feeRate, unsignedHex);
        DecodedTransaction decoded = WalletCore::decodeTx(signedTx.hex);
        return std::pair(std::move(signedTx), std::move(decoded));
    };
    const std::pair<SignedTransaction, DecodedTransaction> signedAndDecoded =
        co_await offMainThread(std::move(signing));
    const SignedTransaction& signedTx = signedAndDecoded.first;
    const DecodedTransaction& decoded = signedAndDecoded.second;
    if (!pass.current() || !model_.address()) throw paymentChanged();
    checkAgainstReview(payment.plan, signedTx, decoded);

    Outgoing outgoing{.txid = signedTx.txid,
                      .network = Network::litecoin,
                      .kind = payment.kind,
                      .to = payment.to,
                      .amount = payment.litoshis,
                      .change = Litoshis(),
                      .spent = decoded.inputs,
                      .time = model_.now()};
    payment.network = Network::litecoin;
    const QString txid =
        co_await broadcastRecorded(std::move(payment), signedTx, std::move(outgoing), std::nullopt);
    sweep.session->close();
    co_return txid;
}

QCoro::Task<QString> Payments::broadcastRecorded(PendingPayment payment, SignedTransaction signedTx,
                                                 Outgoing outgoing,
                                                 std::optional<Withdrawal> withdrawal) {
    const PassScope pass = model_.scope();
    const QString wallet = *model_.address();
    const QString& txid = signedTx.txid;
    // A transaction recorded by an earlier confirmation may be on its way already: its records
    // stay whatever this broadcast hears, until the history settles it.
    const bool outgoingKnown = std::any_of(model_.outgoing().begin(), model_.outgoing().end(),
                                           [&](const Outgoing& old) { return old.txid == txid; });
    const bool withdrawalKnown =
        std::any_of(model_.withdrawals().begin(), model_.withdrawals().end(),
                    [&](const Withdrawal& old) { return old.txid == txid; });

    const std::vector<Outgoing> outgoingBefore = model_.outgoing();
    const std::vector<Withdrawal> withdrawalsBefore = model_.withdrawals();
    // A withdrawal's two records go in one write: a withdrawal kept without its payment would
    // show as in progress though nothing was sent.
    bool onDisk = false;
    if (withdrawal) {
        model_.withdrawals_.put(std::move(*withdrawal));
        model_.outgoing_.put(std::move(outgoing));
        onDisk = saveTogether(model_.withdrawals_, model_.outgoing_);
    } else {
        onDisk = model_.outgoing_.record(std::move(outgoing));
    }
    if (!onDisk) {
        model_.setOutgoing(outgoingBefore);
        model_.setWithdrawals(withdrawalsBefore);
        throw notRecorded();
    }

    // The payment is never signed again: the user is told so, and so is every later try.
    const auto mayBeOut = [&](int status, const QString& words) {
        BroadcastOutcomeUnknown unknown(status, words);
        if (pass.alive()) outcomeUnknown_.insert(payment.id, unknown.message());
        return unknown;
    };
    QString reported;
    try {
        reported = co_await model_.api().broadcast(signedTx.hex, payment.network);
    } catch (const APIError& error) {
        // Only a connection that never opened proves that nothing went out; one that opened
        // may have carried the transaction to the bridge, whatever came back.
        if (error.status() != 400 && !error.neverSent()) {
            throw mayBeOut(error.status(), error.message());
        }
        // Refused outright, or never sent: the coins are free again, unless an earlier try may
        // hold them.
        if (pass.alive() && model_.address() == wallet) {
            if (!outgoingKnown) model_.outgoing_.drop(txid);
            if (payment.withdrawalTo && !withdrawalKnown) model_.withdrawals_.drop(txid);
            if (!outgoingKnown || (payment.withdrawalTo && !withdrawalKnown)) {
                saveTogether(model_.withdrawals_, model_.outgoing_);
            }
        }
        if (error.neverSent()) throw BroadcastNotSent(error.message());
        throw;
    } catch (const DecodingError& error) {
        // Accepted, perhaps, and answered in a way that can't be read.
        throw mayBeOut(0, error.message());
    }
    if (reported != txid) {
        throw CoreError(model_message::bridgeReportedOther(serverText(reported), txid));
    }
    if (pass.alive()) {
        runDetached(refreshAfterBroadcast(pass), lcModel(), "The refresh after a broadcast");
    }
    co_return reported;
}

QCoro::Task<> Payments::refreshAfterBroadcast(PassScope pass) {
    co_await pass.control().sleep(model_.timings_.refreshAfterBroadcast);
    if (!pass.alive()) co_return;
    co_await model_.refresh();
}

}  // namespace kesto
