/*
 * Turns typed arguments into one JSON request per call, named by its "op", and reads the answer's
 * members into typed results. Requests without a secret go through `call`; a key or passphrase
 * goes through `callWithSecret`, which adds it outside the JSON object, and both paths end in
 * `exchangeWithCore`. Members a result can't do without throw when they don't read, while the
 * others fall back to empty, zero or false. Work on a wallet file runs in order: open it for a
 * session id, plan a sweep, build it with the plan's unsigned hex, then close the session.
 */
#include "services/core_client/wallet_core.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <limits>

#include "services/core_client/core_exchange.h"
#include "services/core_client/core_log.h"
#include "services/core_client/wallet_core_fields.h"
#include "services/log_text.h"

namespace kesto::WalletCore {

using namespace Qt::Literals::StringLiterals;

namespace {

// `field` ends the sentence as it is spelled in the answer: "key" gives "the wallet core returned
// no key".
CoreError missingField(QStringView field) {
    return CoreError(QStringLiteral("the wallet core returned no ") + field.toString());
}

// Sends a request that carries one secret member, kept out of every Qt string.
CoreAnswer callWithSecret(const QJsonObject& plain, QLatin1StringView name, QStringView secret,
                          QByteArrayView secretAnswerField = {}) {
    // The request needs a name of its own because exchangeWithCore takes it by reference and wipes
    // it in place.
    SecretBytes request = secretRequest(plain, name, secret);
    return exchangeWithCore(request, secretAnswerField);
}

// For a secret already in wipable memory: it is only lent to the request, and the caller's buffer
// stays as it was.
CoreAnswer callWithSecret(const QJsonObject& plain, QLatin1StringView name,
                          const SecretBytes& secret, QByteArrayView secretAnswerField = {}) {
    SecretBytes request = secretRequest(plain, name, secret.view());
    return exchangeWithCore(request, secretAnswerField);
}

// Takes the answer by value so that the secret can be moved out instead of copied. `field` only
// words the error, so it must be the same name that was asked of the exchange.
SecretBytes secretField(CoreAnswer answer, QByteArrayView field) {
    if (!answer.secret) throw missingField(QString::fromLatin1(field));
    return std::move(*answer.secret);
}

// The elements of an array whose every element is an object; anything else gives none.
std::vector<QJsonObject> objects(const QJsonValue& value) {
    if (!value.isArray()) return {};
    std::vector<QJsonObject> result;
    for (const QJsonValue element : value.toArray()) {
        // One wrong element discards the whole list: [{}, 5] gives nothing, not one object. A
        // partial list is thus never taken for a full one, but a malformed array looks the same as
        // an empty one.
        if (!element.isObject()) return {};
        result.push_back(element.toObject());
    }
    return result;
}

// Follows the rule of `objects` for texts: ["a", 1] gives none.
std::vector<QString> texts(const QJsonValue& value) {
    if (!value.isArray()) return {};
    std::vector<QString> result;
    for (const QJsonValue element : value.toArray()) {
        if (!element.isString()) return {};
        result.push_back(element.toString());
    }
    return result;
}

QJsonValue number(quint64 value) {
    // A JSON number is only exact within 64 signed bits; anything larger can't be sent as is.
    if (value > static_cast<quint64>(std::numeric_limits<qint64>::max())) {
        throw CoreError(QStringLiteral("bad request"));
    }
    // The check above lets at most 9223372036854775807 through, so this cast can't change the
    // value.
    return static_cast<qint64>(value);
}

QJsonArray utxoArray(const std::vector<Utxo>& utxos) {
    QJsonArray array;
    for (const Utxo& utxo : utxos) {
        array.append(QJsonObject{{QStringLiteral("txid"), utxo.txid},
                                 {QStringLiteral("vout"), utxo.vout},
                                 {QStringLiteral("value"), utxo.value.text()},
                                 {QStringLiteral("script"), utxo.script},
                                 {QStringLiteral("confirmations"), utxo.confirmations}});
    }
    return array;
}

// A coin is named by its transaction, output index and key number alone; its amount isn't sent,
// and the raw transactions travel beside this array.
QJsonArray inputArray(const std::vector<SweepCoin>& coins) {
    QJsonArray array;
    for (const SweepCoin& coin : coins) {
        array.append(QJsonObject{{QStringLiteral("txid"), coin.txid},
                                 {QStringLiteral("vout"), coin.vout},
                                 {QStringLiteral("keyRef"), coin.keyRef}});
    }
    return array;
}

QJsonObject rawTxObject(const RawTransactions& rawTxs) {
    QJsonObject object;
    for (auto it = rawTxs.begin(); it != rawTxs.end(); ++it) object.insert(it.key(), it.value());
    return object;
}

// The members planPayment and buildPayment share.
QJsonObject paymentRequest(QLatin1StringView op, const std::vector<Utxo>& utxos,
                           const RawTransactions& rawTxs, const QString& to, quint64 amount,
                           const std::optional<QString>& data, std::optional<quint64> feeRate) {
    // `amount` travels as text and keeps the full unsigned 64-bit range. `feeRate` is a JSON
    // number, so one beyond the signed range throws in `number` before anything is sent.
    QJsonObject request{{QStringLiteral("op"), op},
                        {QStringLiteral("utxos"), utxoArray(utxos)},
                        {QStringLiteral("rawTxs"), rawTxObject(rawTxs)},
                        {QStringLiteral("toAddress"), to},
                        {QStringLiteral("amount"), QString::number(amount)}};
    // A value that wasn't given is left out, not sent as null. An empty `data` text still counts
    // as given and is sent.
    if (data) request.insert(QStringLiteral("data"), *data);
    if (feeRate) request.insert(QStringLiteral("feeRate"), number(*feeRate));
    return request;
}

// Planning and building share these members. A build has to repeat the plan's coins, raw
// transactions, target and fee rate, or the core can't arrive at the same unsigned transaction
// again.
QJsonObject sweepRequest(QLatin1StringView op, const QString& session,
                         const std::vector<SweepCoin>& coins, const RawTransactions& rawTxs,
                         const QString& to, quint64 feeRate) {
    return {{QStringLiteral("op"), op},
            {QStringLiteral("session"), session},
            {QStringLiteral("inputs"), inputArray(coins)},
            {QStringLiteral("rawTxs"), rawTxObject(rawTxs)},
            {QStringLiteral("toAddress"), to},
            {QStringLiteral("feeRate"), number(feeRate)}};
}

// The plan of an answer, when its "fee" and "totalIn" read.
std::optional<PaymentPlan> planOf(const QJsonObject& answer) {
    const auto fee = amountFromAnswer(answer.value(u"fee"));
    const auto totalIn = amountFromAnswer(answer.value(u"totalIn"));
    // Only the two sums decide whether there is a plan; outputs that don't read leave it with an
    // empty list.
    if (!fee || !totalIn) return std::nullopt;
    return PaymentPlan{plannedOutputs(answer.value(u"outputs")), *fee, *totalIn};
}

SignedTransaction signedTransactionOf(const QJsonObject& answer) {
    auto hex = textField(answer, u"hex");
    auto txid = textField(answer, u"txid");
    const auto fee = amountFromAnswer(answer.value(u"fee"));
    // Both build functions end here, so an answer that lacks one of the three never passes for a
    // signed transaction.
    if (!hex || !txid || !fee) {
        throw CoreError(QStringLiteral("the wallet core returned no transaction"));
    }
    return {std::move(*hex), std::move(*txid), *fee};
}

// The passphrase is kept out of this object, whose texts are ordinary Qt strings; openWalletDat
// hands it to callWithSecret separately.
QJsonObject openRequest(const QString& path, const WalletDatOpening& opening) {
    QJsonObject request{{QStringLiteral("op"), QStringLiteral("openWalletDat")},
                        {QStringLiteral("path"), path}};
    if (opening.attempt) request.insert(QStringLiteral("attempt"), *opening.attempt);
    if (opening.maxAddresses) request.insert(QStringLiteral("maxAddresses"), *opening.maxAddresses);
    return request;
}

WalletDatSession sessionOf(const QJsonObject& answer) {
    auto id = textField(answer, u"session");
    // The id is the one member an open can't do without: no later request could name the session,
    // not even the one that closes it.
    if (!id) throw CoreError(QStringLiteral("the wallet core returned no session"));

    WalletDatSession session;
    session.id = std::move(*id);
    for (const QJsonObject& element : objects(answer.value(u"addresses"))) {
        // An object that lacks a member costs only that address, whereas an element that isn't an
        // object already emptied the list in `objects`.
        if (auto address = ScanAddress::fromAnswer(element)) {
            session.addresses.push_back(std::move(*address));
        }
    }
    for (const QJsonObject& element : objects(answer.value(u"skipped"))) {
        // An entry is kept even when both texts are missing, so the list still shows how many the
        // core left out.
        session.skipped.push_back({textField(element, u"descriptor").value_or(QString()),
                                   textField(element, u"reason").value_or(QString())});
    }
    session.format = textField(answer, u"format").value_or(QString());
    session.encrypted = boolField(answer, u"encrypted").value_or(false);
    session.network = textField(answer, u"network").value_or(QString());
    // A missing count and a negative one such as -3 both become 0. The type is spelled out because
    // the plain 0 is an int, which std::max wouldn't match with a qint64.
    session.scriptCount = std::max<qint64>(integerField(answer, u"scriptCount").value_or(0), 0);
    return session;
}

// Both planning functions throw this, whichever member failed to read.
CoreError noPlan() {
    return CoreError(QStringLiteral("the wallet core returned no plan"));
}

}  // namespace

// Not for requests that carry a secret: `request` and `encoded` are plain Qt data that nothing
// here wipes. SecretBytes is used below because exchangeWithCore takes no other form.
QJsonObject call(const QJsonObject& request) {
    const QByteArray encoded = QJsonDocument(request).toJson(QJsonDocument::Compact);
    if (!encoded.isValidUtf8()) throw CoreError(QStringLiteral("bad request"));
    SecretBytes text(encoded);
    return exchangeWithCore(text).fields;
}

QString string(const QJsonObject& request, QStringView field) {
    auto text = textField(call(request), field);
    if (!text) throw missingField(field);
    return std::move(*text);
}

// Goes past `call`, which asks for no secret field: the new key would then be parsed into a Qt
// string.
SecretBytes newKey() {
    SecretBytes request(QByteArrayView(R"({"op":"newKey"})"));
    return secretField(exchangeWithCore(request, "key"), "key");
}

// Secret in both directions: the typed text goes out as a secret member, and the key comes back as
// a secret field.
SecretBytes parseKey(QStringView text) {
    return secretField(callWithSecret({{QStringLiteral("op"), QStringLiteral("parseKey")}},
                                      "text"_L1, text, "key"),
                       "key");
}

// Only the request is secret here. The address is public, so it is read from the ordinary fields.
QString keyInfo(const SecretBytes& key) {
    const CoreAnswer answer =
        callWithSecret({{QStringLiteral("op"), QStringLiteral("keyInfo")}}, "key"_L1, key);
    auto address = textField(answer.fields, u"address");
    if (!address) throw missingField(u"address");
    return std::move(*address);
}

// The WIF text is the key in another form, so the answer is guarded like the request.
SecretBytes wif(const SecretBytes& key) {
    return secretField(
        callWithSecret({{QStringLiteral("op"), QStringLiteral("wif")}}, "key"_L1, key, "wif"),
        "wif");
}

// The answer is dropped: returning without an exception is the whole result.
void decodeAddress(const QString& address) {
    call({{QStringLiteral("op"), QStringLiteral("decodeAddress")},
          {QStringLiteral("address"), address}});
}

quint64 parseLtc(const QString& text) {
    const QString litoshis =
        string({{QStringLiteral("op"), QStringLiteral("parseLtc")}, {QStringLiteral("text"), text}},
               u"litoshis");
    // The core does the conversion: "1.5" comes back as the text "150000000", which is read here
    // as a number. A missing "litoshis" has already thrown in `string` with its own sentence.
    const auto value = unsignedFromText(litoshis);
    if (!value) throw CoreError(QStringLiteral("bad amount"));
    return *value;
}

QString depositAddress(const QString& address, qint64 required,
                       const std::vector<QString>& publicKeys) {
    // The keys go out in the caller's order; sorting them and matching `required` to their number
    // isn't done here.
    QJsonArray keys;
    for (const QString& key : publicKeys) keys.append(key);
    const QJsonObject signers{{QStringLiteral("required"), required},
                              {QStringLiteral("publicKeys"), keys}};
    return string({{QStringLiteral("op"), QStringLiteral("depositAddress")},
                   {QStringLiteral("address"), address},
                   {QStringLiteral("signers"), signers}},
                  u"address");
}

QString pegOutData(const QString& address) {
    return string({{QStringLiteral("op"), QStringLiteral("pegOutData")},
                   {QStringLiteral("address"), address}},
                  u"data");
}

DecodedTransaction decodeTx(const QString& hex) {
    const QJsonObject answer =
        call({{QStringLiteral("op"), QStringLiteral("decodeTx")}, {QStringLiteral("hex"), hex}});
    // A refusal by the core still throws from `call`, but missing members don't, so a caller that
    // needs the id has to check it for emptiness.
    return {textField(answer, u"txid").value_or(QString()), texts(answer.value(u"inputs")),
            plannedOutputs(answer.value(u"outputs"))};
}

PaymentPlan planPayment(const QString& from, const std::vector<Utxo>& utxos,
                        const RawTransactions& rawTxs, const QString& to, quint64 amount,
                        const std::optional<QString>& data, std::optional<quint64> feeRate) {
    QJsonObject request =
        paymentRequest("planPayment"_L1, utxos, rawTxs, to, amount, data, feeRate);
    // Planning needs only the paying address; buildPayment sends the key in its place.
    request.insert(QStringLiteral("fromAddress"), from);
    auto plan = planOf(call(request));
    if (!plan) throw noPlan();
    return std::move(*plan);
}

SignedTransaction buildPayment(const SecretBytes& key, const std::vector<Utxo>& utxos,
                               const RawTransactions& rawTxs, const QString& to, quint64 amount,
                               const std::optional<QString>& data, std::optional<quint64> feeRate) {
    // No earlier plan is passed along. The transaction follows from these arguments alone, so
    // other coins, another amount or another fee rate than planned give another transaction.
    const QJsonObject plain =
        paymentRequest("buildPayment"_L1, utxos, rawTxs, to, amount, data, feeRate);
    return signedTransactionOf(callWithSecret(plain, "key"_L1, key).fields);
}

WalletDatInfo inspectWalletDat(const QString& path, const std::optional<QString>& attempt) {
    QJsonObject request{{QStringLiteral("op"), QStringLiteral("inspectWalletDat")},
                        {QStringLiteral("path"), path}};
    if (attempt) request.insert(QStringLiteral("attempt"), *attempt);
    const QJsonObject answer = call(request);
    // `network` stays optional, so that an unknown network differs from an empty text; the other
    // members have plain defaults.
    return {textField(answer, u"format").value_or(QString()),
            boolField(answer, u"encrypted").value_or(false),
            integerField(answer, u"keyCount").value_or(0), textField(answer, u"network")};
}

WalletDatSession openWalletDat(const QString& path, std::optional<QStringView> passphrase,
                               const WalletDatOpening& opening) {
    const QJsonObject plain = openRequest(path, opening);
    // No passphrase and an empty one are different requests: the first has no such member, the
    // second sends it with an empty text.
    return sessionOf(passphrase ? callWithSecret(plain, "passphrase"_L1, *passphrase).fields
                                : call(plain));
}

WalletDatSession openWalletDat(const QString& path, const SecretBytes& passphrase,
                               const WalletDatOpening& opening) {
    return sessionOf(
        callWithSecret(openRequest(path, opening), "passphrase"_L1, passphrase).fields);
}

void cancelAttempt(const QString& attempt) noexcept {
    // An exception that left a noexcept function would end the program, so every type is caught,
    // not only CoreError.
    try {
        call({{QStringLiteral("op"), QStringLiteral("cancelAttempt")},
              {QStringLiteral("attempt"), attempt}});
    } catch (...) {
        // A try that has already ended has nothing to stop.
        qCDebug(lcCore).noquote() << "Calling off a try failed:"
                                  << loggableFailure(std::current_exception());
    }
}

SweepPlan planSweepSession(const QString& session, const std::vector<SweepCoin>& coins,
                           const RawTransactions& rawTxs, const QString& to, quint64 feeRate) {
    const QJsonObject answer =
        call(sweepRequest("planSweepSession"_L1, session, coins, rawTxs, to, feeRate));
    auto plan = planOf(answer);
    auto unsignedHex = textField(answer, u"unsignedHex");
    // The hex is as necessary as the sums, since buildSweepSession has to send it back.
    if (!plan || !unsignedHex) throw noPlan();
    return {std::move(*plan), std::move(*unsignedHex)};
}

SignedTransaction buildSweepSession(const QString& session, const std::vector<SweepCoin>& coins,
                                    const RawTransactions& rawTxs, const QString& to,
                                    quint64 feeRate, const QString& unsignedHex) {
    QJsonObject request = sweepRequest("buildSweepSession"_L1, session, coins, rawTxs, to, feeRate);
    // Pass the text exactly as planSweepSession returned it, because the core signs only if its
    // new plan matches it.
    request.insert(QStringLiteral("unsignedHex"), unsignedHex);
    return signedTransactionOf(call(request));
}

void closeSession(const QString& session) noexcept {
    // As in cancelAttempt, no failure of the request gets out, so clean-up code can call this
    // without a handler.
    try {
        call({{QStringLiteral("op"), QStringLiteral("closeSession")},
              {QStringLiteral("session"), session}});
    } catch (...) {
        // Closing is a courtesy: the core drops idle sessions itself.
        qCDebug(lcCore).noquote() << "Closing a wallet file's session failed:"
                                  << loggableFailure(std::current_exception());
    }
}

// Outputs keep the answer's order, so an element's position is its output index. An unreadable
// member changes only its own output.
std::vector<PlannedOutput> plannedOutputs(const QJsonValue& outputs) {
    std::vector<PlannedOutput> result;
    for (const QJsonObject& element : objects(outputs)) {
        result.push_back(PlannedOutput::fromAnswer(element));
    }
    return result;
}

}  // namespace kesto::WalletCore

namespace kesto {

QString ltcDecimal(quint64 litoshis) {
    constexpr quint64 perLtc = 100'000'000;
    // Whole-number arithmetic keeps each digit exact. 100000005 splits into 1 and 5, and padding
    // the remainder to eight digits gives "1.00000005"; without it the text would read "1.5".
    return QString::number(litoshis / perLtc) + u'.' +
           QStringLiteral("%1").arg(litoshis % perLtc, 8, 10, QLatin1Char('0'));
}

}  // namespace kesto
