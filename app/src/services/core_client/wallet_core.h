#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

#include "services/bridge/bridge_records.h"
#include "services/core_client/core_error.h"
#include "services/core_client/wallet_core_answers.h"
#include "services/secret_bytes.h"

// The application's only way to the wallet core. Every function is synchronous: it runs on the
// caller's thread, blocks it for the whole core call and keeps nothing between calls. Every
// failure is thrown as CoreError: the core's own text and code unchanged, or one of the client's
// lower-case sentences below. Amounts cross as decimal texts of litoshis; keys, scripts and
// transactions as lower-case hex. No request carries "versions" or "gap", so the core applies
// Litecoin mainnet prefixes and a look-ahead of 50.
namespace kesto::WalletCore {

// Transaction id to raw transaction hex, one for every coin a plan may spend.
using RawTransactions = QMap<QString, QString>;

// One request and its answer. The request names its kind in "op".
// Throws CoreError: "bad request" when the request doesn't encode as UTF-8, "the wallet core did
// not answer", "the wallet core returned an unreadable answer" when the answer isn't a JSON
// object, and the core's failure with its text and its "code" when that is a text.
QJsonObject call(const QJsonObject& request);

// `call`, then the answer's text field `field`.
// Throws CoreError "the wallet core returned no " + field when it is missing or not a text.
QString string(const QJsonObject& request, QStringView field);

// A new random private key, 64 lower-case hex digits.
SecretBytes newKey();

// The private key in `text` (WIF or 64 hex digits), as 64 lower-case hex digits.
SecretBytes parseKey(QStringView text);

// The native SegWit (P2WPKH) address of `key`.
QString keyInfo(const SecretBytes& key);

// `key` as Litecoin mainnet WIF.
SecretBytes wif(const SecretBytes& key);

// Succeeds when `address` is a Litecoin mainnet address the core can pay; else throws the core's
// sentence.
void decodeAddress(const QString& address);

// The decimal LTC `text` in litoshis. Throws "bad amount" when the core's answer isn't a count.
quint64 parseLtc(const QString& text);

// The deposit address of the own `address` under the bridge's signer set.
QString depositAddress(const QString& address, qint64 required,
                       const std::vector<QString>& publicKeys);

// The withdrawal instruction naming the Litecoin `address`, as hex.
QString pegOutData(const QString& address);

// The id, inputs and outputs of the raw transaction `hex`; whatever the answer lacks is empty.
DecodedTransaction decodeTx(const QString& hex);

// Plans paying `amount` litoshis to `to` from the coins of `from`, with an OP_RETURN of `data`
// when given, at `feeRate` litoshis per virtual byte (the core's default when nothing).
// Throws "the wallet core returned no plan" when "fee" or "totalIn" doesn't read.
PaymentPlan planPayment(const QString& from, const std::vector<Utxo>& utxos,
                        const RawTransactions& rawTxs, const QString& to, quint64 amount,
                        const std::optional<QString>& data, std::optional<quint64> feeRate);

// Plans as planPayment does, from the coins of `key`'s address, and signs.
// Throws "the wallet core returned no transaction" when "hex", "txid" or "fee" doesn't read.
SignedTransaction buildPayment(const SecretBytes& key, const std::vector<Utxo>& utxos,
                               const RawTransactions& rawTxs, const QString& to, quint64 amount,
                               const std::optional<QString>& data, std::optional<quint64> feeRate);

// What the wallet file or folder at `path` is, before it is opened. With `attempt`, the try
// has that name, and cancelAttempt with it makes the core give the try up.
WalletDatInfo inspectWalletDat(const QString& path,
                               const std::optional<QString>& attempt = std::nullopt);

// What an open asks of the core besides the file and its passphrase.
struct WalletDatOpening {
    // The try's name (1 to 64 characters), for cancelAttempt.
    std::optional<QString> attempt;
    // The most addresses the caller can look up: a wallet with more is refused before any is
    // derived, with the code "tooManyAddresses" and its count (CoreError::addressCount).
    std::optional<qint64> maxAddresses;
};

// Opens the wallet file at `path`, with its passphrase when given, as a session in the core.
// Wallet-file failures carry their code, such as "encrypted", "wrongPassphrase" or "cancelled".
// Throws "the wallet core returned no session" when the answer has no session id.
WalletDatSession openWalletDat(const QString& path, std::optional<QStringView> passphrase,
                               const WalletDatOpening& opening = {});
// The same with the passphrase's UTF-8 in a wiped buffer.
WalletDatSession openWalletDat(const QString& path, const SecretBytes& passphrase,
                               const WalletDatOpening& opening = {});

// Makes the try named `attempt` stop at its next check, from any thread, even before it has
// started; it then fails with the code "cancelled". Never throws.
void cancelAttempt(const QString& attempt) noexcept;

// Plans sweeping `coins` of an open session into `to`.
// Throws "the wallet core returned no plan" when "fee", "totalIn" or "unsignedHex" doesn't read.
SweepPlan planSweepSession(const QString& session, const std::vector<SweepCoin>& coins,
                           const RawTransactions& rawTxs, const QString& to, quint64 feeRate);

// Plans the sweep again and signs it only when it is still `unsignedHex`.
// Throws "the wallet core returned no transaction" when "hex", "txid" or "fee" doesn't read.
SignedTransaction buildSweepSession(const QString& session, const std::vector<SweepCoin>& coins,
                                    const RawTransactions& rawTxs, const QString& to,
                                    quint64 feeRate, const QString& unsignedHex);

// Closes and wipes the session; an unknown or closed one is no failure. Never throws. The program
// closes a session only through its owner (`WalletFileSession::close`).
void closeSession(const QString& session) noexcept;

// The "outputs" value of an answer; anything but an array of objects gives no outputs.
std::vector<PlannedOutput> plannedOutputs(const QJsonValue& outputs);

}  // namespace kesto::WalletCore

namespace kesto {

// Litoshis as decimal LTC with exactly eight places, no grouping: 1 gives "0.00000001".
QString ltcDecimal(quint64 litoshis);

}  // namespace kesto
