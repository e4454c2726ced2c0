#pragma once

#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

#include "model/payment_records.h"
#include "services/bridge/bridge_records.h"
#include "services/core_client/wallet_core.h"
#include "services/core_client/wallet_core_answers.h"
#include "services/core_client/wallet_file_session.h"
#include "services/network.h"

namespace kesto {

// The wallet-file part of a sweep: the core's session of the opened file, the coins with
// their key numbers, and what signing must reproduce of the reviewed plan.
struct SweepContext {
    // Shared by every copy of the payment: the last to go closes the session, whether or not
    // the sweep was sent.
    std::shared_ptr<WalletFileSession> session;
    std::vector<SweepCoin> coins;
    quint64 feeRate = 0;  // litoshis per virtual byte
    QString unsignedHex;

    bool operator==(const SweepContext&) const = default;
};

// A fully planned payment awaiting the user's review.
struct PendingPayment {
    using Kind = PaymentKind;

    QUuid id;  // new for every preparation: the review's identity
    Kind kind = Kind::send;
    Network network = Network::kesto;
    // The typed address of a send, the bridge's deposit address of a move to KESTO, its
    // reserve address of a withdrawal, the own address of a sweep.
    QString to;
    Litoshis litoshis;            // paid to `to`; for a sweep the value of the plan's first output
    std::optional<QString> data;  // the withdrawal instruction in hex
    std::optional<QString> withdrawalTo;  // the Litecoin address a withdrawal pays out to
    std::vector<Utxo> utxos;              // the own coins offered to the planner; empty for a sweep
    WalletCore::RawTransactions rawTxs;   // previous transactions in hex, by txid
    PaymentPlan plan;
    std::optional<SweepContext> sweep;

    // The review sheet's title, such as "Send on KESTO".
    QString title() const;
    // What the passphrase prompt says the key is wanted for, such as "send 0.5 LTC on KESTO".
    QString reason() const;

    bool operator==(const PendingPayment&) const = default;
};

}  // namespace kesto
