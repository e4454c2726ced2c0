#include "services/bridge/bridge_records.h"

#include <QHash>
#include <QJsonArray>
#include <QStringList>

#include "services/litoshis.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

// The decimal LTC texts of an address view, read strictly and kept as the bridge wrote them:
// a balance that isn't a number, or passes the supply, refuses the whole view.
struct BalanceText {
    QString text;
};
struct BalanceChangeText {
    QString text;
};

}  // namespace

template <>
struct JsonValueDecoder<BalanceText> {
    static BalanceText decode(const QJsonValue& value, const JsonPath& at) {
        QString text = JsonValueDecoder<QString>::decode(value, at);
        if (!StrictDecimalLtc::readUnsigned(text)) {
            throwUnexpectedText(text, at, "an amount of LTC within the supply"_L1);
        }
        return {std::move(text)};
    }
};

template <>
struct JsonValueDecoder<BalanceChangeText> {
    static BalanceChangeText decode(const QJsonValue& value, const JsonPath& at) {
        QString text = JsonValueDecoder<QString>::decode(value, at);
        if (!StrictDecimalLtc::readSigned(text)) {
            throwUnexpectedText(text, at, "an amount of LTC within the supply"_L1);
        }
        return {std::move(text)};
    }
};

namespace {

// Throws: DecodingError when one transaction is listed twice with different amounts; the
// view can't then say what the address holds.
void refuseContradictions(const std::vector<HistoryEntry>& history, const JsonPath& at) {
    QHash<QString, SignedAmount> seen;
    for (const HistoryEntry& entry : history) {
        const std::optional<SignedAmount> net = StrictDecimalLtc::readSigned(entry.net);
        const SignedAmount amount = net.value_or(SignedAmount{});
        // "-0" and "0" are the same change.
        const SignedAmount change{amount.size, amount.negative && !amount.size.isZero()};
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
    return {
        .required = json.required<qint64>("required"_L1),
        .publicKeys = json.required<std::vector<QString>>("publicKeys"_L1),
    };
}

BridgeInfo::ConfirmationTier BridgeInfo::ConfirmationTier::fromJson(const QJsonValue& value,
                                                                    const JsonPath& at) {
    const JsonObjectReader json(value, at);
    return {
        .upTo = json.required<QString>("upTo"_L1),
        .confirmations = json.required<qint64>("confirmations"_L1),
    };
}

BridgeInfo BridgeInfo::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    return {
        .litecoinNetwork = json.required<QString>("litecoinNetwork"_L1),
        .kestoNetwork = json.required<QString>("kestoNetwork"_L1),
        .pegAddress = json.required<QString>("pegAddress"_L1),
        .reserveAddress = json.required<QString>("reserveAddress"_L1),
        .signers = json.required<Signers>("signers"_L1),
        .depositConfirmations = json.required<qint64>("depositConfirmations"_L1),
        .vmFee = json.required<QString>("vmFee"_L1),
        .ltcFeeRate = json.optional<qint64>("ltcFeeRate"_L1),
        .payoutFee = json.optional<QString>("payoutFee"_L1),
        .minDeposit = json.required<QString>("minDeposit"_L1),
        .minPegOut = json.required<QString>("minPegOut"_L1),
        .maxDeposit = json.required<QString>("maxDeposit"_L1),
        .maxCirculating = json.required<QString>("maxCirculating"_L1),
        .ltcWallet = json.optional<bool>("ltcWallet"_L1),
        .confirmationTiers = json.optional<std::vector<ConfirmationTier>>("confirmationTiers"_L1),
    };
}

qint64 BridgeInfo::confirmations(quint64 amount) const {
    if (confirmationTiers) {
        for (const ConfirmationTier& tier : *confirmationTiers) {
            if (litoshisFromDecimal(tier.upTo) >= amount) return tier.confirmations;
        }
    }
    return depositConfirmations;
}

QString BridgeInfo::confirmationsSummary() const {
    if (!confirmationTiers || confirmationTiers->empty()) {
        return confirmationsText(depositConfirmations);
    }
    QStringList phrases;
    for (const ConfirmationTier& tier : *confirmationTiers) {
        const QString count = phrases.isEmpty() ? confirmationsText(tier.confirmations)
                                                : QString::number(tier.confirmations);
        phrases.append(count + QStringLiteral(" for up to ") + formatDecimalAmount(tier.upTo) +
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
    return {
        .locked = json.required<QString>("locked"_L1),
        .circulating = json.required<QString>("circulating"_L1),
        .solvent = json.required<bool>("solvent"_L1),
    };
}

BridgeStatus::Pause BridgeStatus::Pause::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    return {.reason = json.required<QString>("reason"_L1)};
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
    return {
        .txid = json.required<QString>("txid"_L1),
        .vout = json.required<qint64>("vout"_L1),
        .value = json.required<QString>("value"_L1),
        .script = json.required<QString>("script"_L1),
        .confirmations = json.required<qint64>("confirmations"_L1),
    };
}

size_t qHash(const Utxo& utxo, size_t seed) noexcept {
    return qHashMulti(seed, utxo.txid, utxo.vout, utxo.value, utxo.script, utxo.confirmations);
}

HistoryEntry HistoryEntry::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    return {
        .txid = json.required<QString>("txid"_L1),
        .net = json.required<BalanceChangeText>("net"_L1).text,
        .confirmations = json.required<qint64>("confirmations"_L1),
        .time = json.optional<qint64>("time"_L1),
    };
}

size_t qHash(const HistoryEntry& entry, size_t seed) noexcept {
    return qHashMulti(seed, entry.txid, entry.net, entry.confirmations, entry.time.has_value(),
                      entry.time.value_or(0));
}

AddressView AddressView::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    AddressView view{
        .address = json.required<QString>("address"_L1),
        .confirmed = json.required<BalanceText>("confirmed"_L1).text,
        .pending = json.required<BalanceChangeText>("pending"_L1).text,
        .utxos = json.required<std::vector<Utxo>>("utxos"_L1),
        .history = json.required<std::vector<HistoryEntry>>("history"_L1),
    };
    refuseContradictions(view.history, at);
    return view;
}

DepositEntry DepositEntry::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    return {
        .txid = json.required<QString>("txid"_L1),
        .vout = json.required<qint64>("vout"_L1),
        .amount = json.required<QString>("amount"_L1),
        .confirmations = json.required<qint64>("confirmations"_L1),
        .required = json.required<qint64>("required"_L1),
        .status = json.required<QString>("status"_L1),
        .reason = json.optional<QString>("reason"_L1),
        .credited = json.optional<QString>("credited"_L1),
        .creditTxid = json.optional<QString>("creditTxid"_L1),
    };
}

QString DepositEntry::id() const {
    return txid + u':' + QString::number(vout);
}

PegOutStatus PegOutStatus::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    return {
        .status = json.required<QString>("status"_L1),
        .pays = json.optional<QString>("pays"_L1),
        .paymentTxid = json.optional<QString>("paymentTxid"_L1),
        .paymentConfirmations = json.optional<qint64>("paymentConfirmations"_L1),
    };
}

QJsonObject ScanRequest::toJson() const {
    QJsonArray array;
    for (const QString& address : addresses) array.append(address);
    return {{QStringLiteral("addresses"), array}};
}

ScannedCoin ScannedCoin::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    return {
        .txid = json.required<QString>("txid"_L1),
        .vout = json.required<qint64>("vout"_L1),
        .script = json.required<QString>("script"_L1),
        .value = json.required<QString>("value"_L1),
        .height = heightOf(json.optional<BlockHeight>("height"_L1)),
    };
}

size_t qHash(const ScannedCoin& coin, size_t seed) noexcept {
    return qHashMulti(seed, coin.txid, coin.vout, coin.script, coin.value, coin.height.has_value(),
                      coin.height.value_or(0));
}

ScanStatus ScanStatus::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader json(value, at);
    return {
        .status = json.required<QString>("status"_L1),
        .progress = json.optional<double>("progress"_L1),
        .utxos = json.optional<std::vector<ScannedCoin>>("utxos"_L1),
        .error = json.optional<QString>("error"_L1),
    };
}

QString confirmationsText(qint64 n) {
    return QString::number(n) +
           (n == 1 ? QStringLiteral(" confirmation") : QStringLiteral(" confirmations"));
}

}  // namespace kesto
