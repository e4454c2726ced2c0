/*
 * Decodes the bridge's JSON answers into typed records and derives a few things from them, such as
 * confirmation counts and their wording. A record's fromJson wraps the value in a JsonObjectReader
 * and takes its fields by key. Amounts and messages pass through small wrapper types, whose
 * decoders settle what a bad text does: refuse the record, become nothing, or fall back to a
 * lenient reading. The wrapper is unpacked at once with `.value` or optionalValue, so the records
 * hold only the plain types. Status words that aren't known become `other`, and an address view is
 * checked for contradictions before it is handed out.
 */
#include "services/bridge/bridge_records.h"

#include <QHash>
#include <QJsonArray>
#include <QStringList>

#include "services/litoshis.h"
#include "services/server_text.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

// How one amount text of a record is read; each decodes a JSON string.
// An address view's balances, read strictly: one that isn't a number, or passes the supply,
// refuses the whole view.
struct StrictBalance {
    Litoshis value;
};
// Signed, since a transaction can lower an address's balance as well as raise it.
struct StrictBalanceChange {
    SignedAmount value;
};
// Holds the text itself once it has been checked, not the amount read from it.
struct StrictPending {
    PendingBalance value;
};
// The bridge's terms, read strictly: a text that doesn't read is held as nothing.
struct StrictTerm {
    StrictTermAmount value;
};
struct StrictFee {
    StrictTermFee value;
};
// Amounts only shown, read leniently.
struct LenientAmount {
    Litoshis value;
};
struct LenientChange {
    SignedAmount value;
};
// A found coin's value: 0 when its digits don't read.
struct FoundCoinValue {
    Litoshis value;
};
// The bridge's own words for the user (a reason, an error), made fit to show as they arrive.
struct BridgeWords {
    QString value;
};

// The first step of the amount and message decoders below. The value must be a JSON string: "1.5"
// goes on to be read as an amount, while the bare number 1.5 is refused here.
QString textAt(const QJsonValue& value, const JsonPath& at) {
    return JsonValueDecoder<QString>::decode(value, at);
}

}  // namespace

// These specializations stand outside the unnamed namespace because C++ allows them only in a
// namespace that encloses the primary template. They must also come before the fromJson methods
// that use them, or the primary template would be instantiated first.
template <>
struct JsonValueDecoder<StrictBalance> {
    static StrictBalance decode(const QJsonValue& value, const JsonPath& at) {
        const QString text = textAt(value, at);
        const std::optional<Litoshis> read = StrictDecimalLtc::readUnsigned(text);
        // A text that doesn't read must not pass as a balance of 0, so it throws. The dereference
        // below relies on this call not returning.
        if (!read) throwUnexpectedText(text, at, "an amount of LTC within the supply"_L1);
        return {*read};
    }
};

template <>
struct JsonValueDecoder<StrictBalanceChange> {
    static StrictBalanceChange decode(const QJsonValue& value, const JsonPath& at) {
        const QString text = textAt(value, at);
        const std::optional<SignedAmount> read = StrictDecimalLtc::readSigned(text);
        if (!read) throwUnexpectedText(text, at, "an amount of LTC within the supply"_L1);
        return {*read};
    }
};

template <>
struct JsonValueDecoder<StrictPending> {
    static StrictPending decode(const QJsonValue& value, const JsonPath& at) {
        QString text = textAt(value, at);
        // The amount read is used only as a check and then dropped. The text is moved out last,
        // because both the check and the error message still need it.
        if (!StrictDecimalLtc::readSigned(text)) {
            throwUnexpectedText(text, at, "an amount of LTC within the supply"_L1);
        }
        return {PendingBalance(std::move(text))};
    }
};

template <>
struct JsonValueDecoder<StrictTerm> {
    static StrictTerm decode(const QJsonValue& value, const JsonPath& at) {
        // Doesn't throw for a string that isn't an amount: the empty reading is stored, and the
        // code that uses the term has to deal with it. A value that isn't a string still throws in
        // textAt.
        return {StrictDecimalLtc::readUnsigned(textAt(value, at))};
    }
};

template <>
struct JsonValueDecoder<StrictFee> {
    static StrictFee decode(const QJsonValue& value, const JsonPath& at) {
        // Read with a sign, unlike StrictTerm, so a negative fee is kept as such and not mistaken
        // for a text that doesn't read.
        return {StrictDecimalLtc::readSigned(textAt(value, at))};
    }
};

template <>
struct JsonValueDecoder<LenientAmount> {
    static LenientAmount decode(const QJsonValue& value, const JsonPath& at) {
        // The lenient reader yields an amount for whatever text it gets, so a badly written figure
        // that is only shown doesn't cost the user the whole record.
        return {LenientDecimalLtc::readUnsigned(textAt(value, at))};
    }
};

template <>
struct JsonValueDecoder<LenientChange> {
    static LenientChange decode(const QJsonValue& value, const JsonPath& at) {
        return {LenientDecimalLtc::readSigned(textAt(value, at))};
    }
};

template <>
struct JsonValueDecoder<BridgeWords> {
    static BridgeWords decode(const QJsonValue& value, const JsonPath& at) {
        return {serverText(textAt(value, at))};
    }
};

template <>
struct JsonValueDecoder<FoundCoinValue> {
    static FoundCoinValue decode(const QJsonValue& value, const JsonPath& at) {
        // A coin whose value doesn't read stays in the list with its txid, output and script, but
        // adds nothing to a sum.
        return {LitoshiDigits::read(textAt(value, at)).value_or(Litoshis())};
    }
};

// Turns a text that doesn't read into zero, so a zero from here can't be told from a true "0".
// Code that must know the difference has to call readSigned itself.
SignedAmount strictChangeOrZero(QStringView text) {
    return StrictDecimalLtc::readSigned(text).value_or(SignedAmount());
}

// The unnamed first parameter carries no information; its type alone picks the overload for the
// enumeration wanted. Words are compared exactly, so "Held" is `other`, and a status that the
// bridge adds later doesn't make the entry undecodable.
DepositStatus caseOfWord(DepositStatus, QStringView word) {
    if (word == u"credited") return DepositStatus::credited;
    if (word == u"crediting") return DepositStatus::crediting;
    if (word == u"refunded") return DepositStatus::refunded;
    if (word == u"held") return DepositStatus::held;
    if (word == u"waiting_for_capacity") return DepositStatus::waitingForCapacity;
    return DepositStatus::other;
}

WithdrawalStatus caseOfWord(WithdrawalStatus, QStringView word) {
    if (word == u"sending") return WithdrawalStatus::sending;
    if (word == u"pending") return WithdrawalStatus::pending;
    if (word == u"paid") return WithdrawalStatus::paid;
    // "unknown" is a word the bridge itself sends; it is kept apart from `other`, which stands for
    // words this client doesn't know.
    if (word == u"unknown") return WithdrawalStatus::unknown;
    return WithdrawalStatus::other;
}

ScanStatusWord caseOfWord(ScanStatusWord, QStringView word) {
    if (word == u"running") return ScanStatusWord::running;
    if (word == u"done") return ScanStatusWord::done;
    if (word == u"failed") return ScanStatusWord::failed;
    return ScanStatusWord::other;
}

namespace {

// Unpacks a wrapper that may be absent. Where the wrapped type can itself be empty, as for a fee
// that didn't read, that emptiness stays inside the result, so an absent field and an unreadable
// one remain distinct.
template <class Reading>
std::optional<decltype(Reading::value)> optionalValue(const std::optional<Reading>& reading) {
    if (!reading) return std::nullopt;
    return reading->value;
}

// Throws: DecodingError when one transaction is listed twice with different amounts; the
// view can't then say what the address holds.
void refuseContradictions(const std::vector<HistoryEntry>& history, const JsonPath& at) {
    // Maps each txid to the change first seen for it, against which later entries with the same
    // txid are compared.
    QHash<QString, SignedAmount> seen;
    for (const HistoryEntry& entry : history) {
        const SignedAmount amount = entry.net;
        // "-0" and "0" are the same change.
        const SignedAmount change{amount.size, amount.isBelowZero()};
        // An exact repeat is let through and stays in the history: "1.5" twice for one txid
        // passes, while "1.5" and then "-1.5" throws. Differences in confirmations or time aren't
        // compared.
        const auto earlier = seen.constFind(entry.txid);
        if (earlier == seen.cend()) {
            seen.insert(entry.txid, change);
        } else if (*earlier != change) {
            throw DecodingError(u'"' + at.key("history"_L1).text() +
                                QStringLiteral("\" lists a transaction twice with different "
                                               "amounts"));
        }
    }
}

std::optional<qint64> heightOf(const std::optional<BlockHeight>& height) {
    if (!height) return std::nullopt;
    return height->value;
}

}  // namespace

Signers Signers::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    // A braced list is evaluated from top to bottom, here and in the other fromJson methods, so
    // when several fields are bad the error names the first one listed. Designators must also
    // follow the order in which the fields are declared.
    return {
        .required = json.required<qint64>("required"_L1),
        .publicKeys = json.required<std::vector<QString>>("publicKeys"_L1),
    };
}

BridgeInfo::ConfirmationTier BridgeInfo::ConfirmationTier::fromJson(const QJsonValue& value,
                                                                    const JsonPath& at) {
    const JsonObjectReader json(value, at);
    return {
        .upTo = json.required<LenientAmount>("upTo"_L1).value,
        .confirmations = json.required<qint64>("confirmations"_L1),
    };
}

BridgeInfo BridgeInfo::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    // The fields differ in how they fail. An unreadable "vmFee", "payoutFee" or "maxCirculating"
    // is held as nothing and the rest of the information stays usable, while the minimum and
    // maximum amounts are kept as the bridge's own text and not read as numbers here.
    return {
        .litecoinNetwork = json.required<QString>("litecoinNetwork"_L1),
        .kestoNetwork = json.required<QString>("kestoNetwork"_L1),
        .pegAddress = json.required<QString>("pegAddress"_L1),
        .reserveAddress = json.required<QString>("reserveAddress"_L1),
        .signers = json.required<Signers>("signers"_L1),
        .depositConfirmations = json.required<qint64>("depositConfirmations"_L1),
        .vmFee = json.required<StrictFee>("vmFee"_L1).value,
        .ltcFeeRate = json.optional<qint64>("ltcFeeRate"_L1),
        .payoutFee = optionalValue(json.optional<StrictFee>("payoutFee"_L1)),
        .minDeposit = json.required<QString>("minDeposit"_L1),
        .minPegOut = json.required<QString>("minPegOut"_L1),
        .maxDeposit = json.required<QString>("maxDeposit"_L1),
        .maxCirculating = json.required<StrictTerm>("maxCirculating"_L1).value,
        .ltcWallet = json.optional<bool>("ltcWallet"_L1),
        .confirmationTiers = json.optional<std::vector<ConfirmationTier>>("confirmationTiers"_L1),
    };
}

// Takes the first tier that reaches the amount, so the tiers must come in ascending order of
// `upTo`; they aren't sorted here. With 2 confirmations up to 1 LTC, 6 up to 10 LTC and 12
// otherwise, a deposit of 1 LTC needs 2, one of 5 needs 6 and one of 11 needs 12. If the 10 LTC
// tier came first, the deposit of 1 LTC would get 6.
qint64 BridgeInfo::confirmations(Litoshis amount) const {
    if (confirmationTiers) {
        for (const ConfirmationTier& tier : *confirmationTiers) {
            if (tier.upTo >= amount) return tier.confirmations;
        }
    }
    // Reached without tiers, with an empty list, and for an amount above the last tier.
    return depositConfirmations;
}

QString BridgeInfo::confirmationsSummary() const {
    // An empty list is treated like a missing one; otherwise the sentence would start with a bare
    // ", and ".
    if (!confirmationTiers || confirmationTiers->empty()) {
        return confirmationsText(depositConfirmations);
    }
    QStringList phrases;
    for (const ConfirmationTier& tier : *confirmationTiers) {
        // Only the first phrase spells out the noun, and the later ones lean on it: "2
        // confirmations for up to … LTC, 6 for up to … LTC, and 12 for anything larger". The
        // phrases follow the order that confirmations() searches, so the text and the count agree
        // for ascending tiers.
        const QString count = phrases.isEmpty() ? confirmationsText(tier.confirmations)
                                                : QString::number(tier.confirmations);
        phrases.append(count + QStringLiteral(" for up to ") + ltcText(tier.upTo.count()) +
                       QStringLiteral(" LTC"));
    }
    return phrases.join(QStringLiteral(", ")) + QStringLiteral(", and ") +
           QString::number(depositConfirmations) + QStringLiteral(" for anything larger");
}

BridgeStatus::Sync BridgeStatus::Sync::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    return {
        .headers = json.required<BlockHeight>("headers"_L1).value,
        .progress = json.required<double>("progress"_L1),
        .syncing = json.required<bool>("syncing"_L1),
    };
}

BridgeStatus::Audit BridgeStatus::Audit::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    // `solvent` is the bridge's own verdict and isn't worked out from the two amounts. Those are
    // read leniently for display, so a comparison of them shouldn't replace it.
    return {
        .locked = json.required<LenientAmount>("locked"_L1).value,
        .circulating = json.required<LenientAmount>("circulating"_L1).value,
        .solvent = json.required<bool>("solvent"_L1),
    };
}

BridgeStatus::Pause BridgeStatus::Pause::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    // The reason is required, so a pause can't be decoded without one, though its text may be
    // empty.
    return {.reason = json.required<BridgeWords>("reason"_L1).value};
}

BridgeStatus BridgeStatus::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    return {
        .kestoHeight = json.required<BlockHeight>("kestoHeight"_L1).value,
        .litecoinHeight = json.required<BlockHeight>("litecoinHeight"_L1).value,
        .litecoinSync = json.optional<Sync>("litecoinSync"_L1),
        .audit = json.optional<Audit>("audit"_L1),
        .paused = json.optional<Pause>("paused"_L1),
        .litecoinBlockTime = json.optional<qint64>("litecoinBlockTime"_L1),
    };
}

Utxo Utxo::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    // The value goes through CoinValue's own decoder and not through FoundCoinValue, whose
    // fallback to 0 is meant for the coins of a scan.
    return {
        .txid = json.required<QString>("txid"_L1),
        .vout = json.required<qint64>("vout"_L1),
        .value = json.required<CoinValue>("value"_L1),
        .script = json.required<QString>("script"_L1),
        .confirmations = json.required<qint64>("confirmations"_L1),
    };
}

size_t qHash(const Utxo& utxo, size_t seed) noexcept {
    // Equal coins must hash alike, so a field may be hashed only if equality compares it too. Keep
    // the two in step when a field is added.
    return qHashMulti(seed, utxo.txid, utxo.vout, utxo.value, utxo.script, utxo.confirmations);
}

HistoryEntry HistoryEntry::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    return {
        .txid = json.required<QString>("txid"_L1),
        .net = json.required<StrictBalanceChange>("net"_L1).value,
        .confirmations = json.required<qint64>("confirmations"_L1),
        .time = json.optional<qint64>("time"_L1),
    };
}

size_t qHash(const HistoryEntry& entry, size_t seed) noexcept {
    // The time enters as a flag and a number, so that an entry without a time and one at time 0
    // feed different values to the hash.
    return qHashMulti(seed, entry.txid, entry.net.size.count(), entry.net.negative,
                      entry.confirmations, entry.time.has_value(), entry.time.value_or(0));
}

AddressView AddressView::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    AddressView view{
        .address = json.required<QString>("address"_L1),
        .confirmed = json.required<StrictBalance>("confirmed"_L1).value,
        .pending = json.required<StrictPending>("pending"_L1).value,
        .utxos = json.required<std::vector<Utxo>>("utxos"_L1),
        .history = json.required<std::vector<HistoryEntry>>("history"_L1),
    };
    // Runs on the finished history but before the view is returned, so no caller gets a view that
    // contradicts itself. `at` is the view's own path, to which the check adds "history" for its
    // message.
    refuseContradictions(view.history, at);
    return view;
}

DepositEntry DepositEntry::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    // Both amounts are only shown and so read leniently. The number of confirmations required
    // comes with the entry itself and isn't looked up in BridgeInfo's tiers.
    return {
        .txid = json.required<QString>("txid"_L1),
        .vout = json.required<qint64>("vout"_L1),
        .amount = json.required<LenientChange>("amount"_L1).value,
        .confirmations = json.required<qint64>("confirmations"_L1),
        .required = json.required<qint64>("required"_L1),
        .status = json.required<DepositState>("status"_L1),
        .reason = optionalValue(json.optional<BridgeWords>("reason"_L1)),
        .credited = optionalValue(json.optional<LenientChange>("credited"_L1)),
        .creditTxid = json.optional<QString>("creditTxid"_L1),
    };
}

QString DepositEntry::id() const {
    // The txid alone wouldn't do, since one transaction can pay several outputs: output 1 of "ab"
    // becomes "ab:1".
    return txid + u':' + QString::number(vout);
}

PegOutStatus PegOutStatus::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    // The status and the payment fields are decoded independently. A status of `paid` doesn't
    // guarantee a payment txid, so users of the record must test each optional field.
    return {
        .status = json.required<WithdrawalState>("status"_L1),
        .pays = json.optional<KeptDecimalLtc>("pays"_L1),
        .paymentTxid = json.optional<QString>("paymentTxid"_L1),
        .paymentConfirmations = json.optional<qint64>("paymentConfirmations"_L1),
    };
}

QJsonObject ScanRequest::toJson() const {
    QJsonArray array;
    // Order and duplicates are kept as given, and an empty list gives {"addresses": []}. The
    // initializer list below is fine here, since this method isn't a coroutine.
    for (const QString& address : addresses) array.append(address);
    return {{QStringLiteral("addresses"), array}};
}

ScannedCoin ScannedCoin::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    // A coin without a height keeps it as nothing and not as 0, which is a real block's height.
    return {
        .txid = json.required<QString>("txid"_L1),
        .vout = json.required<qint64>("vout"_L1),
        .script = json.required<QString>("script"_L1),
        .value = json.required<FoundCoinValue>("value"_L1).value,
        .height = heightOf(json.optional<BlockHeight>("height"_L1)),
    };
}

size_t qHash(const ScannedCoin& coin, size_t seed) noexcept {
    // As with a history entry's time, the height's presence is hashed beside its value, so a
    // missing height and height 0 differ.
    return qHashMulti(seed, coin.txid, coin.vout, coin.script, coin.value.count(),
                      coin.height.has_value(), coin.height.value_or(0));
}

ScanStatus ScanStatus::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    // Nothing here ties the optional fields to the status: a scan reported as done may lack its
    // coins, and a failed one its error text. The error is made fit to show as it is decoded.
    return {
        .status = json.required<ScanState>("status"_L1),
        .progress = json.optional<double>("progress"_L1),
        .utxos = json.optional<std::vector<ScannedCoin>>("utxos"_L1),
        .error = optionalValue(json.optional<BridgeWords>("error"_L1)),
    };
}

QString confirmationsText(qint64 n) {
    // Only exactly 1 takes the singular: "0 confirmations", "1 confirmation", "2 confirmations".
    return QString::number(n) +
           (n == 1 ? QStringLiteral(" confirmation") : QStringLiteral(" confirmations"));
}

}  // namespace kesto
