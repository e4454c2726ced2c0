#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

#include "services/amounts.h"
#include "services/bridge/transport_error.h"
#include "services/json_decoding.h"
#include "services/litoshis.h"
#include "services/network.h"
#include "services/server_text.h"
#include "services/user_error.h"

// The records in which the bridge answers. Each `fromJson` reads one JSON value strictly: a
// missing key, a null in a required field or a value of another type fails the whole answer
// with a DecodingError that names the key; optional fields may be absent or null. Amounts
// arrive as text and are held as read; each field names the reader its text goes through.

namespace kesto {

// A state word the bridge sends: the case the application tells apart, `other` for a word it
// doesn't know, and the word itself. A decoded word is made fit to show (`serverText`) as it
// arrives, so the word stored is the one the model holds and compares, and a word of a
// megabyte never reaches the settings file.
template <typename Case>
class StateWord {
  public:
    StateWord() = default;
    // Implicit: a state is the word it came as.
    StateWord(QString text) : case_(caseOfWord(Case{}, text)), text_(std::move(text)) {}

    Case is() const { return case_; }
    const QString& text() const { return text_; }

    friend bool operator==(const StateWord& word, Case state) { return word.case_ == state; }
    bool operator==(const StateWord& other) const { return text_ == other.text_; }

  private:
    Case case_{};
    QString text_;
};

template <typename Case>
struct JsonValueDecoder<StateWord<Case>> {
    static StateWord<Case> decode(const QJsonValue& value, const JsonPath& at) {
        return StateWord<Case>(serverText(JsonValueDecoder<QString>::decode(value, at)));
    }
};

// An amount text kept as it came decodes from a JSON string.
template <auto read>
struct JsonValueDecoder<KeptAmount<read>> {
    static KeptAmount<read> decode(const QJsonValue& value, const JsonPath& at) {
        return KeptAmount<read>(JsonValueDecoder<QString>::decode(value, at));
    }
};

// A deposit's state: "credited", "crediting", "refunded", "held" (held for a refund) and
// "waiting_for_capacity" (confirmed, waiting for room under the bridge's beta limit).
enum class DepositStatus { other, credited, crediting, refunded, held, waitingForCapacity };
DepositStatus caseOfWord(DepositStatus, QStringView word);
using DepositState = StateWord<DepositStatus>;

// A withdrawal's state: "sending" while only the wallet knows it, then the bridge's "pending",
// "paid" or "unknown" (the bridge hasn't seen it).
enum class WithdrawalStatus { other, sending, pending, paid, unknown };
WithdrawalStatus caseOfWord(WithdrawalStatus, QStringView word);
using WithdrawalState = StateWord<WithdrawalStatus>;

// A coin scan's state: "running", "done" or "failed".
enum class ScanStatusWord { other, running, done, failed };
ScanStatusWord caseOfWord(ScanStatusWord, QStringView word);
using ScanState = StateWord<ScanStatusWord>;

// A decimal LTC text of the bridge's terms read strictly (`StrictDecimalLtc`): nothing when it
// isn't an amount within the supply, so it is never used as a number the bridge didn't send.
using StrictTermAmount = std::optional<Litoshis>;
using StrictTermFee = std::optional<SignedAmount>;

// The failure of a bridge request: the HTTP status of the answer that failed, or 0 when no
// answer came or a successful answer lacked what was expected; and, when no answer came,
// whether the request is known never to have reached the bridge.
class APIError : public UserError {
  public:
    APIError(int status, QString message, RequestSent sent = RequestSent::maybe)
        : UserError(std::move(message)), status_(status), sent_(sent) {}

    int status() const noexcept { return status_; }
    // Nothing of the request went out: whatever it asked for wasn't done.
    bool neverSent() const noexcept { return sent_ == RequestSent::never; }

  private:
    int status_;
    RequestSent sent_;
};

// The bridge's multisig signer set.
struct Signers {
    qint64 required = 0;
    std::vector<QString> publicKeys;  // hex, in the bridge's order

    static Signers fromJson(const QJsonValue& value, const JsonPath& at = {});
};

// The answer of "api/info": the bridge's fixed parameters. Amounts are decimal LTC texts.
struct BridgeInfo {
    struct ConfirmationTier {
        Litoshis upTo;  // LenientDecimalLtc: the largest deposit this tier covers, inclusive
        qint64 confirmations = 0;

        static ConfirmationTier fromJson(const QJsonValue& value, const JsonPath& at = {});
    };

    QString litecoinNetwork;
    QString kestoNetwork;
    QString pegAddress;
    QString reserveAddress;
    Signers signers;
    qint64 depositConfirmations = 0;
    StrictTermFee vmFee;
    std::optional<qint64> ltcFeeRate;        // litoshis per virtual byte
    std::optional<StrictTermFee> payoutFee;  // absent when the bridge names none
    // The limits as the bridge writes them, decimal LTC; the wallet core's parseLtc reads them
    // (DepositTerms and WithdrawalTerms, model/bridge_terms.h).
    QString minDeposit;
    QString minPegOut;
    QString maxDeposit;  // zero means no limit
    StrictTermAmount maxCirculating;
    std::optional<bool> ltcWallet;
    std::optional<std::vector<ConfirmationTier>> confirmationTiers;

    static BridgeInfo fromJson(const QJsonValue& value, const JsonPath& at = {});

    // The Litecoin confirmations a deposit of `amount` litoshis needs: the first tier, in the
    // bridge's order, that covers it, else `depositConfirmations`.
    qint64 confirmations(Litoshis amount) const;

    // One sentence on the confirmations deposits need, such as "1 confirmation for up to 0.1
    // LTC, 3 for up to 1 LTC, and 6 for anything larger". Formats in the current locale.
    QString confirmationsSummary() const;
};

// The answer of "api/status": the bridge's changing state.
struct BridgeStatus {
    struct Sync {
        qint64 headers = 0;
        double progress = 0;  // from 0 to 1
        bool syncing = false;

        static Sync fromJson(const QJsonValue& value, const JsonPath& at = {});
    };

    struct Audit {
        Litoshis locked;       // LenientDecimalLtc
        Litoshis circulating;  // LenientDecimalLtc
        bool solvent = false;

        static Audit fromJson(const QJsonValue& value, const JsonPath& at = {});
    };

    struct Pause {
        QString reason;

        static Pause fromJson(const QJsonValue& value, const JsonPath& at = {});
    };

    qint64 kestoHeight = 0;
    qint64 litecoinHeight = 0;
    std::optional<Sync> litecoinSync;
    std::optional<Audit> audit;
    std::optional<Pause> paused;              // present while the bridge is paused
    std::optional<qint64> litecoinBlockTime;  // seconds since 1970

    static BridgeStatus fromJson(const QJsonValue& value, const JsonPath& at = {});
};

// One unspent coin.
struct Utxo {
    QString txid;  // display order
    qint64 vout = 0;
    CoinValue value;
    QString script;  // hex
    qint64 confirmations = 0;

    static Utxo fromJson(const QJsonValue& value, const JsonPath& at = {});

    bool operator==(const Utxo&) const = default;
};

size_t qHash(const Utxo& utxo, size_t seed = 0) noexcept;

// One transaction of an address.
struct HistoryEntry {
    QString txid;
    SignedAmount net;  // StrictDecimalLtc: refuses the view; negative when the balance went down
    qint64 confirmations = 0;
    std::optional<qint64> time;

    static HistoryEntry fromJson(const QJsonValue& value, const JsonPath& at = {});

    const QString& id() const { return txid; }

    bool operator==(const HistoryEntry&) const = default;
};

size_t qHash(const HistoryEntry& entry, size_t seed = 0) noexcept;

// A balance change read by `StrictDecimalLtc`, or zero where it doesn't read (the decoding of
// an address view refuses such a text first).
SignedAmount strictChangeOrZero(QStringView text);

// The pending balance as the bridge wrote it: only the texts "0" and "0.00000000" say nothing
// is pending; any other form of zero is shown as a change.
using PendingBalance = KeptAmount<&strictChangeOrZero>;

// The answer of "api/address/" and "api/ltc/address/": one address as its chain sees it.
struct AddressView {
    QString address;
    // StrictDecimalLtc: a balance that doesn't read refuses the whole view.
    Litoshis confirmed;
    PendingBalance pending;
    std::vector<Utxo> utxos;
    std::vector<HistoryEntry> history;

    static AddressView fromJson(const QJsonValue& value, const JsonPath& at = {});

    bool nothingPending() const {
        return pending.text() == u"0.00000000" || pending.text() == u"0";
    }
};

// One deposit the bridge has seen, an element of the answer of "api/deposits/".
struct DepositEntry {
    QString txid;
    qint64 vout = 0;
    SignedAmount amount;  // LenientDecimalLtc
    qint64 confirmations = 0;
    qint64 required = 0;
    DepositState status;
    std::optional<QString> reason;         // why a "held" deposit is held for a refund
    std::optional<SignedAmount> credited;  // LenientDecimalLtc
    std::optional<QString> creditTxid;

    static DepositEntry fromJson(const QJsonValue& value, const JsonPath& at = {});

    // txid + ":" + vout, such as "…:0"; the model keys deposit states by the same text.
    QString id() const;
};

// The answer of "api/pegout/": the state of one withdrawal.
struct PegOutStatus {
    WithdrawalState status;
    std::optional<KeptDecimalLtc> pays;  // stored with the withdrawal as it came
    std::optional<QString> paymentTxid;
    std::optional<qint64> paymentConfirmations;

    static PegOutStatus fromJson(const QJsonValue& value, const JsonPath& at = {});
};

// The body of POST "api/ltc/scan".
struct ScanRequest {
    std::vector<QString> addresses;

    // {"addresses": [...]}
    QJsonObject toJson() const;
};

// One coin a scan found.
struct ScannedCoin {
    QString txid;
    qint64 vout = 0;
    QString script;  // hex
    Litoshis value;  // LitoshiDigits; 0 when the digits don't read
    std::optional<qint64> height;

    static ScannedCoin fromJson(const QJsonValue& value, const JsonPath& at = {});

    bool operator==(const ScannedCoin&) const = default;
};

size_t qHash(const ScannedCoin& coin, size_t seed = 0) noexcept;

// The answer of "api/ltc/scan/": how a coin scan goes.
struct ScanStatus {
    ScanState status;
    std::optional<double> progress;  // percent
    std::optional<std::vector<ScannedCoin>> utxos;
    std::optional<QString> error;

    static ScanStatus fromJson(const QJsonValue& value, const JsonPath& at = {});
};

// Any JSON value, kept as nothing: the type of an answer that is dropped.
struct AnyCodable {
    static AnyCodable fromJson(const QJsonValue&, const JsonPath& = {}) noexcept { return {}; }
};

// n, then " confirmation", then "s" unless n is 1.
QString confirmationsText(qint64 n);

}  // namespace kesto
